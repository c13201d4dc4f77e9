// SPDX-License-Identifier: MIT
// The files a run writes for its user (listing, object and segment files,
// symbol file, and every output added later) are written under temporary
// names beside their final ones and put in place together once the run has
// finished well. A run that fails, is refused or is stopped by a signal
// leaves the outputs of the run before it as they were, and never a
// half-written file; two runs in one folder never mix their files.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace xasm {

class OutputSet {
public:
    explicit OutputSet(Platform& platform) : platform_(platform) {}
    ~OutputSet() { discard(); }
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // Opens the output `finalName` for writing; the file's reports name it.
    // It is refused as creating the file itself would be: a directory, a
    // FIFO or a socket (which could block), a file or folder that may not be
    // written. A device such as /dev/null is written directly; a symbolic
    // link is replaced, never followed.
    OpenResult create(const std::string& finalName);

    // A file of the run came up short (a full disk): the outputs are
    // incomplete and will not be put in place.
    void noteShortWrite(const std::string& path, const std::string& reason);
    bool complete() const { return shortPath_.empty(); }

    // Puts every output in place. Throws IoError (and discards them all)
    // when a file came up short or a rename fails.
    void commit();
    // Removes every output not yet put in place.
    void discard();

private:
    Platform& platform_;
    std::vector<PendingName> pending_;
    std::string shortPath_;
    std::string shortReason_;
};

}  // namespace xasm
