// The layer's contract: every GL 1.x and GLU entry point the engine calls,
// written down once. Built over the layer, the engine sees this file before
// the GL headers, so each call below goes to the layer's function of the
// same name with "ml" in front (the GL headers then declare those very
// functions). The build checks that the engine calls nothing outside this
// list (cmake/CheckGLContract.cmake).
#pragma once

// ---- GL 1.x, called directly --------------------------------------------------
#define glAlphaFunc mlglAlphaFunc
#define glBegin mlglBegin
#define glBindTexture mlglBindTexture
#define glBlendFunc mlglBlendFunc
#define glCallLists mlglCallLists
#define glClear mlglClear
#define glClearColor mlglClearColor
#define glClearDepth mlglClearDepth
#define glColor3f mlglColor3f
#define glColor3fv mlglColor3fv
#define glColor3ub mlglColor3ub
#define glColor4f mlglColor4f
#define glColor4fv mlglColor4fv
#define glColorMask mlglColorMask
#define glCopyTexImage2D mlglCopyTexImage2D
#define glCullFace mlglCullFace
#define glDeleteLists mlglDeleteLists
#define glDeleteTextures mlglDeleteTextures
#define glDepthFunc mlglDepthFunc
#define glDepthMask mlglDepthMask
#define glDepthRange mlglDepthRange
#define glDisable mlglDisable
#define glDrawBuffer mlglDrawBuffer
#define glDrawPixels mlglDrawPixels
#define glEnable mlglEnable
#define glEnd mlglEnd
#define glEndList mlglEndList
#define glFinish mlglFinish
#define glFogf mlglFogf
#define glFogfv mlglFogfv
#define glFogi mlglFogi
#define glFrontFace mlglFrontFace
#define glGenLists mlglGenLists
#define glGenTextures mlglGenTextures
#define glGetBooleanv mlglGetBooleanv
#define glGetDoublev mlglGetDoublev
#define glGetError mlglGetError
#define glGetFloatv mlglGetFloatv
#define glGetIntegerv mlglGetIntegerv
#define glGetString mlglGetString
#define glGetTexImage mlglGetTexImage
#define glGetTexLevelParameteriv mlglGetTexLevelParameteriv
#define glGetTexParameteriv mlglGetTexParameteriv
#define glHint mlglHint
#define glIsEnabled mlglIsEnabled
#define glLightfv mlglLightfv
#define glLineWidth mlglLineWidth
#define glListBase mlglListBase
#define glLoadIdentity mlglLoadIdentity
#define glLoadMatrixf mlglLoadMatrixf
#define glMatrixMode mlglMatrixMode
#define glNewList mlglNewList
#define glNormal3f mlglNormal3f
#define glPixelStorei mlglPixelStorei
#define glPolygonMode mlglPolygonMode
#define glPopAttrib mlglPopAttrib
#define glPopClientAttrib mlglPopClientAttrib
#define glPopMatrix mlglPopMatrix
#define glPushAttrib mlglPushAttrib
#define glPushClientAttrib mlglPushClientAttrib
#define glPushMatrix mlglPushMatrix
#define glRasterPos2f mlglRasterPos2f
#define glReadBuffer mlglReadBuffer
#define glReadPixels mlglReadPixels
#define glRotatef mlglRotatef
#define glScalef mlglScalef
#define glScissor mlglScissor
#define glShadeModel mlglShadeModel
#define glTexCoord2f mlglTexCoord2f
#define glTexEnvi mlglTexEnvi
#define glTexGeni mlglTexGeni
#define glTexImage2D mlglTexImage2D
#define glTexParameteri mlglTexParameteri
#define glTexSubImage2D mlglTexSubImage2D
#define glTranslated mlglTranslated
#define glTranslatef mlglTranslatef
#define glVertex2f mlglVertex2f
#define glVertex3f mlglVertex3f
#define glVertex3fv mlglVertex3fv
#define glViewport mlglViewport

// ---- GLU ----------------------------------------------------------------------
#define gluBuild2DMipmaps mlgluBuild2DMipmaps
#define gluLookAt mlgluLookAt
#define gluPerspective mlgluPerspective
#define gluProject mlgluProject
// The polygon tessellator (gluNewTess, gluDeleteTess, gluTessCallback,
// gluTessProperty, gluTessNormal, gluTessBeginPolygon, gluTessBeginContour,
// gluTessVertex, gluTessEndContour, gluTessEndPolygon) is arithmetic on the
// points it is given and calls no GL: it stays libGLU's.
#define MIRELUNE_LAYER_TESSELLATOR(X) \
    X(gluNewTess) X(gluDeleteTess) X(gluTessCallback) X(gluTessProperty) X(gluTessNormal) \
    X(gluTessBeginPolygon) X(gluTessBeginContour) X(gluTessVertex) X(gluTessEndContour) \
    X(gluTessEndPolygon)

// ---- GL extensions and later GL, looked up by name ----------------------------
// The engine's extension loader asks the platform for these by name; built
// over the layer, the platform answers with the layer's own functions.
#define MIRELUNE_LAYER_PROCS(X)                                                             \
    X(glActiveTextureARB) \
    X(glBindFramebuffer) \
    X(glBindProgramARB) \
    X(glBindRenderbuffer) \
    X(glBlitFramebuffer) \
    X(glCheckFramebufferStatus) \
    X(glDeleteFramebuffers) \
    X(glDeleteProgramsARB) \
    X(glDeleteRenderbuffers) \
    X(glFogCoordfEXT) \
    X(glFramebufferRenderbuffer) \
    X(glFramebufferTexture2D) \
    X(glGenFramebuffers) \
    X(glGenProgramsARB) \
    X(glGenRenderbuffers) \
    X(glGetProgramivARB) \
    X(glMultiTexCoord2fARB) \
    X(glProgramStringARB) \
    X(glRenderbufferStorage) \

