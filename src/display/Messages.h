// How the show reports failures: blocking message boxes owned by the GL
// window (none in headless runs), always echoed to stderr.
#pragma once

// Caption "Error", text "Zub Error (<where>) : <problem>".
void ReportError(const char* where, const char* problem);
// A message box with the given caption and text.
void ShowMessageBox(const char* caption, const char* text);
