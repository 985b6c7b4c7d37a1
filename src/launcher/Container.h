// The data container: a scrambled archive of the base tree, unpacked for the
// loading phase and removed again afterwards.
//
// Design decisions, for safety on a user's machine:
// - Unpacking happens in a fresh private folder made for this run (mkdtemp
//   under $TMPDIR, mode 0700), never in the program's or the user's own
//   folder. "mirel.tmp" and the base tree live there, so the clean-up can
//   only ever remove what this run created. The loaders read "base/..."
//   relative to that folder: EnterUnpackFolder makes it the working
//   directory, DeleteUnpackedFiles goes back and removes it. Should the
//   process end before that (a loader may end it), the folder is removed at
//   exit all the same.
// - An entry name that is absolute or climbs with ".." (after '\' becomes
//   '/') is refused and skipped.
// - The container password and the scramble constant are settings, never
//   printed: from the environment (MIRELUNE_CONTAINER_PASSWORD,
//   MIRELUNE_CONTAINER_SCRAMBLE) or else from "mirel.cfg" next to the
//   container ("password=..." and "scramble=N" lines).
#pragma once

#include <cstdint>
#include <string>

struct ContainerSettings {
    std::string password;  // empty: entries are not encrypted
    uint8_t scramble = 0;  // added to every archive byte
};

// The settings for a container file (see above); values that are given
// nowhere stay at their defaults.
ContainerSettings LoadContainerSettings(const std::string& containerPath);
// Parses "N" or "0xNN" (0..255).
bool ParseScrambleConstant(const std::string& text, uint8_t& value);

// Turns the scrambled container into a plain archive, written inside the
// run's unpack folder (made on first use). A missing or unreadable container
// makes no folder: nothing is unpacked and every asset will be missing.
void UnscrambleContainer(const char* container, const char* archive);
// Extracts every entry of that archive into the unpack folder.
void ExtractContainer(const char* archive);
// Makes the unpack folder the working directory, remembering the one it
// leaves. False when there is no folder or it cannot be entered.
bool EnterUnpackFolder();
// Deletes "mirel.tmp" and the base tree from the unpack folder, returns to
// the directory EnterUnpackFolder left, and removes the folder.
void DeleteUnpackedFiles();
// Deletes the directory `name` (relative to the working directory) with
// everything in it; what cannot be deleted stays with its parents. The
// working directory is unchanged afterwards.
void DeleteTree(const char* name);

// The run's unpack folder; empty before UnscrambleContainer made it.
const std::string& UnpackFolder();

// Building blocks, usable with explicit values.
// Writes `source` with `constant` subtracted from every byte to `dest`.
bool UnscrambleFile(const std::string& source, const std::string& dest, uint8_t constant);
// Extracts every entry of `archivePath` into `destDir`: directory entries
// (attributes exactly 0x10) are created, other entries are unpacked with
// `password` and written when that succeeds. Returns the number of files
// written, or -1 when the archive cannot be read.
int ExtractArchive(const std::string& archivePath, const std::string& password,
                   const std::string& destDir);
// The relative path an entry name is written to, or "" when it is refused.
std::string SafeEntryPath(const std::string& entryName);
// Makes a fresh private folder under $TMPDIR (or /tmp); "" on failure.
std::string MakePrivateFolder(const char* prefix);
