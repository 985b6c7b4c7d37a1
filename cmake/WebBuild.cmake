# The WebAssembly build of the show (emscripten, included from the top-level
# CMakeLists.txt when EMSCRIPTEN is set): mirelune.js + mirelune.wasm, which
# web/index.html loads. The engine is built over the GL 1.x layer (src/gles/)
# on a WebGL 2 context. The engine files that need native libraries are
# swapped for their web counterparts in src/web/, which take the decoded
# pictures and glyphs from the web data pack; the platform layer is
# src/platform/web/.

set(MIRELUNE_WEB_NATIVE_ONLY
    src/platform/Platform.cpp
    src/platform/Audio.cpp
    src/platform/LauncherWindow.cpp
    src/text/OutlineGlyphs.cpp
    src/music/Music.cpp
    src/music/StreamDecoder.cpp
    src/music/AudioEncoder.cpp
    src/display/MovieWriter.cpp
    src/textures/JpegReader.cpp
    src/textures/JpegWriter.cpp
    src/launcher/Main.cpp)

file(GLOB_RECURSE WEB_ENGINE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp)
list(FILTER WEB_ENGINE_SOURCES EXCLUDE REGEX "/src/gles/")
list(FILTER WEB_ENGINE_SOURCES EXCLUDE REGEX "/src/(platform/)?web/")
foreach(file ${MIRELUNE_WEB_NATIVE_ONLY})
  list(REMOVE_ITEM WEB_ENGINE_SOURCES ${PROJECT_SOURCE_DIR}/${file})
endforeach()
file(GLOB WEB_OWN_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/web/*.cpp
     ${PROJECT_SOURCE_DIR}/src/platform/web/*.cpp)
file(GLOB WEB_GLES_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/gles/*.cpp)

add_compile_options(-Wall -Wextra)
# What this libc++ lacks of C++20 (see the header).
add_compile_options("SHELL:-include ${PROJECT_SOURCE_DIR}/src/web/StdCompat.h")

add_library(gles STATIC ${WEB_GLES_SOURCES})
target_include_directories(gles PUBLIC ${PROJECT_SOURCE_DIR}/src)

add_library(engine_web STATIC ${WEB_ENGINE_SOURCES} ${WEB_OWN_SOURCES})
target_include_directories(engine_web PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(engine_web PUBLIC MIRELUNE_VERSION="${PROJECT_VERSION}" MIRELUNE_GL_LAYER=1)
target_link_libraries(engine_web PUBLIC gles)

add_executable(mirelune src/launcher/Main.cpp)
target_link_libraries(mirelune PRIVATE engine_web)
set_target_properties(mirelune PROPERTIES SUFFIX ".js")
# The show's loops block (the loading console, the scenes): ASYNCIFY lets
# SwapBuffers wait for the browser's next frame in the middle of them. GL
# goes through function pointers, so every indirect call may unwind: no
# ASYNCIFY_IGNORE_INDIRECT. The stack for unwinding must hold the deepest
# frame chain of a swap (the default 4 KB traps).
target_link_options(mirelune PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=131072
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=5242880
  -sEXIT_RUNTIME=1
  "-sEXPORTED_RUNTIME_METHODS=[\"FS\",\"ccall\"]"
  "-sEXPORTED_FUNCTIONS=[\"_main\",\"_malloc\",\"_free\"]")
