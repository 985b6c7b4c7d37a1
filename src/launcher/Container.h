// The data container: a scrambled archive of the base tree.
#pragma once

// Turns the scrambled container into a plain archive.
void UnscrambleContainer(const char* container, const char* archive);
// Extracts every entry of the archive into the working directory.
void ExtractContainer(const char* archive);
// Removes what ExtractContainer wrote.
void DeleteUnpackedFiles();
