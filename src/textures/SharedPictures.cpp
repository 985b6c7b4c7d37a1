/*
 * Maps the way of upload and the file paths to a finished texture, together with the stamps its
 * files had when it was kept. A lookup stamps the files again and drops the entry when either
 * stamp differs; the caller then loads the picture and keeps the new texture under the same key.
 * Dropping an entry leaves the GL texture itself alone, since tables may still hold its name.
 */
#include "textures/SharedPictures.h"

#include <sys/stat.h>

#include <map>
#include <tuple>

namespace {

// What identifies a file's contents cheaply: its size and modification time.
struct FileStamp {
    // -1 stands for an empty path or a file that stat could not examine. Two such stamps are
    // equal, so an entry without a mask still matches.
    long long size = -1;
    long long modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) return stamp;
    stamp.size = static_cast<long long>(info.st_size);
    stamp.modifiedNs = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    return stamp;
}

struct Kept {
    SharedPicture picture;
    FileStamp file;
    FileStamp mask;
};

using Key = std::tuple<PictureUpload, std::string, std::string>;

// Textures live as long as the GL context: the show never deletes one.
std::map<Key, Kept>& Pictures() {
    static std::map<Key, Kept> pictures;
    return pictures;
}

}  // namespace

bool FindSharedPicture(PictureUpload upload, const std::string& path, SharedPicture& out,
                       const std::string& maskPath) {
    auto& pictures = Pictures();
    const auto found = pictures.find(Key{upload, path, maskPath});
    if (found == pictures.end()) return false;
    const Kept& kept = found->second;
    if (!(StampOf(path) == kept.file) || !(StampOf(maskPath) == kept.mask)) {
        pictures.erase(found);
        return false;
    }
    out = kept.picture;
    return true;
}

void KeepSharedPicture(PictureUpload upload, const std::string& path, const SharedPicture& picture,
                       const std::string& maskPath) {
    const FileStamp file = StampOf(path);
    // Without a stamp of the picture file a later change could not be noticed.
    if (file.size < 0) return;
    Pictures()[Key{upload, path, maskPath}] = Kept{picture, file, StampOf(maskPath)};
}

void ForgetSharedPictures() { Pictures().clear(); }

int SharedPictureCount() { return static_cast<int>(Pictures().size()); }
