// SPDX-License-Identifier: MIT
#include "core/record_stream.h"

#include <cstring>

namespace xasm {

void InterFile::reset(Platform* platform)
{
    platform_ = platform;
    file_.reset();
    position_ = 0;
    blocksWritten_ = 0;
    blocksRead_ = 0;
    endReached_ = false;
}

// Writes the full buffer as the next block; each block goes to its own
// place in the file, so that a short write loses only its own tail.
bool InterFile::spill()
{
    if (!file_) {
        OpenResult opened = platform_->createTemporary("record stream");
        if (!opened.file) throw IoError(opened.error, "create", "record stream", opened.reason);
        file_ = std::move(opened.file);
    }
    size_t written = file_->writeAt(blocksWritten_ * INTER_BLOCK_SIZE, buffer_.data(), INTER_BLOCK_SIZE);
    ++blocksWritten_;
    position_ = 0;
    return written == INTER_BLOCK_SIZE;
}

bool InterFile::finish()
{
    bool complete = put(RT_END);
    if (!file_) {
        position_ = 0;
        return complete;
    }
    position_ = INTER_BLOCK_SIZE;
    if (!spill()) complete = false;
    blocksRead_ = 0;
    loadNextBlock();
    return complete;
}

void InterFile::loadNextBlock()
{
    position_ = 0;
    size_t got = 0;
    if (file_ && !endReached_) got = file_->readAt(blocksRead_ * INTER_BLOCK_SIZE, buffer_.data(), INTER_BLOCK_SIZE);
    ++blocksRead_;
    if (got < INTER_BLOCK_SIZE) {
        // The file ends before its RT_END (possible only after a full disk
        // in pass 1): what is missing reads as the end of the stream.
        std::memset(buffer_.data() + got, RT_END, INTER_BLOCK_SIZE - got);
        endReached_ = true;
    }
}

void InterFile::release()
{
    if (file_) file_->close();
    file_.reset();
}

void RecordStream::finish()
{
    if (!bytes.finish()) reportFullDisk();
}

void RecordStream::reportFullDisk()
{
    errors_.add(DIAG_DISK_FULL, 0);
    outputs_.noteShortWrite("record stream", "No space left on device");
}

}  // namespace xasm
