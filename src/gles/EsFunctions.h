// The OpenGL ES 3.0 entry points the layer draws with, looked up by name in
// the current context through the loader the platform hands over. The layer
// calls ES only through this table, so its own GL 1.x entry points, which
// carry the names the engine calls, never meet the driver's.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

namespace gles {

using EsLoader = void* (*)(const char* name);

// return type, name without "gl", parameters
#define MIRELUNE_ES_FUNCTIONS(X)                                                                   \
    X(void, ActiveTexture, (GLenum texture))                                                       \
    X(void, AttachShader, (GLuint program, GLuint shader))                                         \
    X(void, BindAttribLocation, (GLuint program, GLuint index, const GLchar* name))                \
    X(void, BindBuffer, (GLenum target, GLuint buffer))                                            \
    X(void, BindFramebuffer, (GLenum target, GLuint framebuffer))                                  \
    X(void, BindRenderbuffer, (GLenum target, GLuint renderbuffer))                                \
    X(void, BindTexture, (GLenum target, GLuint texture))                                          \
    X(void, BindVertexArray, (GLuint array))                                                       \
    X(void, BlendFunc, (GLenum sfactor, GLenum dfactor))                                           \
    X(void, BlitFramebuffer, (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0,     \
                              GLint dstY0, GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter)) \
    X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))          \
    X(GLenum, CheckFramebufferStatus, (GLenum target))                                             \
    X(void, Clear, (GLbitfield mask))                                                              \
    X(void, ClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a))                              \
    X(void, ClearDepthf, (GLfloat d))                                                              \
    X(void, ColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a))                       \
    X(void, CompileShader, (GLuint shader))                                                        \
    X(void, CopyTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y,   \
                             GLsizei width, GLsizei height, GLint border))                         \
    X(GLuint, CreateProgram, (void))                                                               \
    X(GLuint, CreateShader, (GLenum type))                                                         \
    X(void, CullFace, (GLenum mode))                                                               \
    X(void, DeleteBuffers, (GLsizei n, const GLuint* buffers))                                     \
    X(void, DeleteFramebuffers, (GLsizei n, const GLuint* framebuffers))                           \
    X(void, DeleteProgram, (GLuint program))                                                       \
    X(void, DeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers))                         \
    X(void, DeleteShader, (GLuint shader))                                                         \
    X(void, DeleteTextures, (GLsizei n, const GLuint* textures))                                   \
    X(void, DeleteVertexArrays, (GLsizei n, const GLuint* arrays))                                 \
    X(void, DepthFunc, (GLenum func))                                                              \
    X(void, DepthMask, (GLboolean flag))                                                           \
    X(void, DepthRangef, (GLfloat n, GLfloat f))                                                   \
    X(void, Disable, (GLenum cap))                                                                 \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count))                                 \
    X(void, DrawBuffers, (GLsizei n, const GLenum* bufs))                                          \
    X(void, Enable, (GLenum cap))                                                                  \
    X(void, EnableVertexAttribArray, (GLuint index))                                               \
    X(void, Finish, (void))                                                                        \
    X(void, FramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum renderbuffertarget, \
                                      GLuint renderbuffer))                                        \
    X(void, FramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget,             \
                                   GLuint texture, GLint level))                                   \
    X(void, FrontFace, (GLenum mode))                                                              \
    X(void, GenBuffers, (GLsizei n, GLuint* buffers))                                              \
    X(void, GenFramebuffers, (GLsizei n, GLuint* framebuffers))                                    \
    X(void, GenRenderbuffers, (GLsizei n, GLuint* renderbuffers))                                  \
    X(void, GenTextures, (GLsizei n, GLuint* textures))                                            \
    X(void, GenVertexArrays, (GLsizei n, GLuint* arrays))                                          \
    X(void, GetBooleanv, (GLenum pname, GLboolean* data))                                          \
    X(GLenum, GetError, (void))                                                                    \
    X(void, GetFloatv, (GLenum pname, GLfloat* data))                                              \
    X(void, GetIntegerv, (GLenum pname, GLint* data))                                              \
    X(void, GetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei* length, GLchar* log))    \
    X(void, GetProgramiv, (GLuint program, GLenum pname, GLint* params))                           \
    X(void, GetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* log))      \
    X(void, GetShaderiv, (GLuint shader, GLenum pname, GLint* params))                             \
    X(const GLubyte*, GetString, (GLenum name))                                                    \
    X(void, GetTexParameteriv, (GLenum target, GLenum pname, GLint* params))                       \
    X(GLint, GetUniformLocation, (GLuint program, const GLchar* name))                             \
    X(void, LineWidth, (GLfloat width))                                                            \
    X(void, LinkProgram, (GLuint program))                                                         \
    X(void*, MapBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)) \
    X(void, PixelStorei, (GLenum pname, GLint param))                                              \
    X(void, ReadBuffer, (GLenum src))                                                              \
    X(void, ReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,            \
                         GLenum type, void* pixels))                                               \
    X(void, RenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width,             \
                                  GLsizei height))                                                 \
    X(void, Scissor, (GLint x, GLint y, GLsizei width, GLsizei height))                            \
    X(void, ShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string,              \
                           const GLint* length))                                                   \
    X(void, TexImage2D, (GLenum target, GLint level, GLint internalformat, GLsizei width,          \
                         GLsizei height, GLint border, GLenum format, GLenum type,                 \
                         const void* pixels))                                                      \
    X(void, TexParameteri, (GLenum target, GLenum pname, GLint param))                             \
    X(void, TexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset,              \
                            GLsizei width, GLsizei height, GLenum format, GLenum type,             \
                            const void* pixels))                                                   \
    X(void, Uniform1f, (GLint location, GLfloat v0))                                               \
    X(void, Uniform1i, (GLint location, GLint v0))                                                 \
    X(void, Uniform2f, (GLint location, GLfloat v0, GLfloat v1))                                   \
    X(void, Uniform4fv, (GLint location, GLsizei count, const GLfloat* value))                     \
    X(void, UniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose,                 \
                               const GLfloat* value))                                              \
    X(void, UniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose,                 \
                               const GLfloat* value))                                              \
    X(GLboolean, UnmapBuffer, (GLenum target))                                                     \
    X(void, UseProgram, (GLuint program))                                                          \
    X(void, VertexAttribPointer, (GLuint index, GLint size, GLenum type, GLboolean normalized,     \
                                  GLsizei stride, const void* pointer))                            \
    X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height))

// The members come from the list above, so a call through the table uses the GL name without its
// prefix, such as DrawArrays for glDrawArrays. Every pointer starts as null, and LoadEsFunctions
// relies on that when it assigns EsFunctions{} to clear old entries. A failed load leaves the
// entries before the missing one set and that one and all later ones null, so the table is
// complete only after a true result. Calling through a null entry is undefined behaviour. The
// struct owns nothing: a copy duplicates the pointers and needs no cleanup.
struct EsFunctions {
// Turns one list entry into a pointer member: X(void, DepthMask, (GLboolean flag)) becomes
// void(GLAPIENTRY* DepthMask)(GLboolean flag) = nullptr. The parameter list carries its own
// parentheses, so its commas do not split the macro argument, and the four parameters of Viewport
// arrive as one piece. The semicolon belongs to this macro because the list puts nothing between
// its entries. GLAPIENTRY sets the calling convention and has to match the cast in
// LoadEsFunctions, otherwise the assignment there would not compile on platforms where the
// convention is part of the type.
#define MIRELUNE_ES_MEMBER(ret, name, params) ret(GLAPIENTRY* name) params = nullptr;
    // The same list drives this declaration and the lookup in LoadEsFunctions, so a new entry gets
    // its member and its load step together, and the members are looked up in list order. Each
    // entry is also a requirement: adding a function makes loading fail wherever the loader
    // returns null for it. The lookup casts an untyped pointer, so the compiler cannot compare a
    // signature written in the list with the driver's function. A wrong parameter type would
    // compile and then be undefined behaviour at the call, which makes the list the place to check
    // types with care.
    MIRELUNE_ES_FUNCTIONS(MIRELUNE_ES_MEMBER)
#undef MIRELUNE_ES_MEMBER
};

// Fills `out` from the loader; false (naming the first missing entry point
// in `missing`) when the context lacks one.
bool LoadEsFunctions(EsLoader load, EsFunctions& out, const char** missing);

}  // namespace gles
