// A set of new files of a folder drive that take their names together: the program's own
// command lines (a copy procedure's several "copy" commands) write their targets aside, and the
// set is put in place at its end, or not at all when one of its commands failed.
//
// Each file of the set is on the disk, without a name, before the set lands. Then a journal
// at the drive's root lists the hidden names the files are to wait under and the names they
// take; it is written whole under a name of its own, then the files get their hidden names, and
// only then does the journal take its final name (the point of no return) and the files are
// renamed, and it goes. The drive's next opening finishes a set whose journal has its final name
// and takes back one whose journal does not (its hidden files removed): a run killed at any
// moment leaves the old set or the new, never a mix.
#pragma once
#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/drive_backend.h"

namespace dos {

// The journal's name at the drive's root, and the name it is written under first.
constexpr std::string_view FILE_SET_JOURNAL = ".copy-set";
constexpr std::string_view FILE_SET_JOURNAL_NEW = ".copy-set-new";

// A written file waiting for its name: its data on the disk, still without that name.
struct HeldFile {
    Fd directory;           // the folder it goes into (O_PATH)
    Components where;       // that folder's host names from the drive's root
    Fd file;                // open (and locked) while it waits
    std::string temporary;  // its hidden name in the folder, or empty while it has none
    std::string name;       // the name it takes
};

class FileSet {
public:
    FileSet() = default;
    FileSet(const FileSet&) = delete;
    FileSet& operator=(const FileSet&) = delete;
    ~FileSet() { drop(); }

    // True while files are held instead of named (from hold() to the set's end).
    bool holding() const { return holding_; }
    void hold() { holding_ = true; }
    // A command of the set has failed: the set is dropped at its end.
    void fail() { failed_ = holding_; }
    // Adds a file whose data is on the disk; one of the same name in the same folder that the
    // set already holds is replaced.
    void add(HeldFile file);
    // The end of the set: every file named (0), or none, and the errno value that stopped it;
    // changed is told of each folder that got names. Nothing is held afterwards.
    int land(int rootFd, const std::function<void(int dirfd)>& changed);
    // Drops every held file; nothing of them is left.
    void drop();

    // Finishes a set that a run killed while its names were given left at the drive's root
    // (rootFd); a journal never completed is removed. 0 or an errno value.
    static int finishInterrupted(int rootFd);

private:
    std::vector<HeldFile> files_;
    bool holding_ = false;
    bool failed_ = false;
};

}  // namespace dos
