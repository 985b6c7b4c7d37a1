// One texture for each picture file, however many tables and meshes ask for
// it: the trees of a world share their bark and leaves, the poses of a
// character its skin, several particle systems and the main table one glow
// picture. Each of those used to decode and upload its own copy (over a
// hundred megabytes of textures the renderer kept twice or more).
//
// A texture is shared only between users that would have built exactly the
// same one (the same file or files, turned into a texture the same way), so
// nothing drawn changes. A file that changed since its texture was made (its
// size or modification time differ) is loaded anew. Pictures that failed to
// load are never kept: every user reports them as before.
#pragma once

#include <string>

#include "platform/GL.h"

// How a texture is made from its files.
enum class PictureUpload {
    // One RGB picture, mipmapped, minified linear-mipmap-nearest and magnified
    // linear (texture tables and mesh materials alike).
    Mipmapped,
    // A mesh's cut-out: the colour of one picture, opaque where a second
    // (the mask) is dark; mipmapped with the same filters.
    MeshCutOut,
};

struct SharedPicture {
    GLuint texture = 0;
    int width = 0;
    int height = 0;
};

// The texture already made the way `upload` says from `path` (and, for a
// cut-out, `maskPath`), if any and if the files are as they were then.
bool FindSharedPicture(PictureUpload upload, const std::string& path, SharedPicture& out,
                       const std::string& maskPath = {});
// Keeps a texture just made for later users of the same files.
void KeepSharedPicture(PictureUpload upload, const std::string& path, const SharedPicture& picture,
                       const std::string& maskPath = {});
// Forgets every kept texture (their names are no longer valid: the GL
// context went, or a program deleted them).
void ForgetSharedPictures();
// How many textures are kept.
int SharedPictureCount();
