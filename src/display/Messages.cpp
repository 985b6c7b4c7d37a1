/*
 * Passes error texts to the GL window's message box, ReportError first joining its two arguments
 * into one string.
 */
#include "display/Messages.h"

#include <string>

#include "display/GLWindow.h"

void ReportError(const char* where, const char* problem) {
    std::string text = std::string("Zub Error (") + where + ") : " + problem;
    ShowGLWindowMessage("Error", text.c_str());
}

void ShowMessageBox(const char* caption, const char* text) { ShowGLWindowMessage(caption, text); }
