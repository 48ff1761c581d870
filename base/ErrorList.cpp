// Error records and the exported error API.
//
// The list lives for the life of the library; every record in it and every
// record handed out is an independent copy that owns its message.
#include "base/ErrorList.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <string>

#include "base/ApiLock.h"
#include "base/FileReplacement.h"

#include "base/Messages.h"

// The public header spells the kinds itself; each row of messages.def must
// give its kind the header's value.  A kind in the header and not in the
// table is caught by the switch of hpsVRMLGetErrorTypeName.
#define HPS_CHECK_KIND(name, value) \
    static_assert(hps_VET_##name == value, "hps_VET_" #name " is " #value " in messages.def");
#define HPS_NO_ERROR HPS_CHECK_KIND
#define HPS_ERROR_KIND HPS_CHECK_KIND
#include "base/messages.def"
#undef HPS_CHECK_KIND

namespace {

char* copyText(const char* text) {
    if (!text) return nullptr;
    const std::size_t n = std::strlen(text) + 1;
    char* copy = new (std::nothrow) char[n];
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

std::deque<hpsVRMLError>& errorList() {
    static std::deque<hpsVRMLError> list;
    return list;
}

} // namespace

hpsVRMLError::hpsVRMLError() : message_(nullptr), line_(-1), kind_(hps_VET_None) {}

hpsVRMLError::hpsVRMLError(const hpsVRMLError& other)
    : message_(copyText(other.message_)), line_(other.line_), kind_(other.kind_) {}

hpsVRMLError& hpsVRMLError::operator=(const hpsVRMLError& other) {
    if (this != &other) {
        char* copy = copyText(other.message_);
        delete[] message_;
        message_ = copy;
        line_ = other.line_;
        kind_ = other.kind_;
    }
    return *this;
}

hpsVRMLError::~hpsVRMLError() { delete[] message_; }

const char* hpsVRMLError::GetMSG() const { return message_; }
int hpsVRMLError::GetLine() const { return line_; }
hpsVRMLErrorType hpsVRMLError::GetError() const { return kind_; }

void hpsVRMLError::SetMSG(const char* message) {
    delete[] message_;
    message_ = copyText(message);
}
void hpsVRMLError::SetError(hpsVRMLErrorType kind) { kind_ = kind; }
void hpsVRMLError::SetLine(int line) { line_ = line; }

namespace hpsvrml {
namespace {

// A record as the library makes it; the list keeps its hpsVRMLError part.
struct NewRecord : hpsVRMLError {
    NewRecord(hpsVRMLErrorType kind, int line, const char* message) {
        SetError(kind);
        SetLine(line);
        SetMSG(message);
    }
};

} // namespace

void recordError(hpsVRMLErrorType kind, int line, const char* message) {
    const NewRecord record(kind, line, message);
    // A record without its message, or none at all, would be a read that
    // looks better than it went: running out of memory here ends the read.
    if (message && !record.GetMSG()) throw std::bad_alloc();
    errorList().push_back(record);
    // The list holds a copy, whose message is copied again.
    if (message && !errorList().back().GetMSG()) {
        errorList().pop_back();
        throw std::bad_alloc();
    }
}

std::size_t recordCount() { return errorList().size(); }

bool takeOutOfMemoryRecord() {
    std::deque<hpsVRMLError>& list = errorList();
    if (list.empty() || list.back().GetError() != hps_VET_SyntaxError || !list.back().GetMSG()) return false;
    const char* text = list.back().GetMSG();
    if (std::strcmp(text, msg::OutOfMemory) != 0 && std::strcmp(text, msg::GzipNoMemory) != 0) return false;
    list.pop_back();
    return true;
}

void nameFileInRecordsFrom(std::size_t first, const char* path) {
    std::deque<hpsVRMLError>& list = errorList();
    for (std::size_t i = first; i < list.size(); ++i) {
        try {
            const hpsVRMLError& e = list[i];
            const char* own = e.GetMSG() ? e.GetMSG() : "";
            const std::string message = std::string(path) + (*own ? ": " : "") + own;
            const NewRecord named(e.GetError(), e.GetLine(), message.c_str());
            if (!named.GetMSG()) throw std::bad_alloc();
            list[i] = named;
            if (!list[i].GetMSG()) throw std::bad_alloc();
        } catch (...) {
            // A record that does not name its file would seem to be about
            // the holding file: it goes, with the ones after it.
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i), list.end());
            throw;
        }
    }
}

} // namespace hpsvrml

void hpsVRMLClearErrors() {
    const hpsvrml::ApiLock lock;
    errorList().clear();
}

int hpsVRMLGetNumErrors() {
    const hpsvrml::ApiLock lock;
    return static_cast<int>(errorList().size());
}

hpsVRMLError hpsVRMLGetError() {
    const hpsvrml::ApiLock lock;
    return hpsVRMLGetEarliestError();
}

hpsVRMLError hpsVRMLGetEarliestError() {
    const hpsvrml::ApiLock lock;
    return errorList().empty() ? hpsVRMLError() : errorList().front();
}

hpsVRMLError hpsVRMLGetLatestError() {
    const hpsvrml::ApiLock lock;
    return errorList().empty() ? hpsVRMLError() : errorList().back();
}

hpsVRMLError hpsVRMLPopEarliestError() {
    const hpsvrml::ApiLock lock;
    if (errorList().empty()) return hpsVRMLError();
    hpsVRMLError e = errorList().front();
    errorList().pop_front();
    return e;
}

hpsVRMLError hpsVRMLPopLatestError() {
    const hpsvrml::ApiLock lock;
    if (errorList().empty()) return hpsVRMLError();
    hpsVRMLError e = errorList().back();
    errorList().pop_back();
    return e;
}

// Every kind of the header has a case, or the library does not build: the
// case list is messages.def, and the switch has no default.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
const char* hpsVRMLGetErrorTypeName(hpsVRMLErrorType kind) {
    const hpsvrml::ApiLock lock;
    switch (kind) {
#define HPS_NO_ERROR(name, value) case hps_VET_##name: break;
#define HPS_ERROR_KIND(name, value) case hps_VET_##name: return "hps_VET_" #name;
#include "base/messages.def"
    }
    return hpsvrml::msg::UnknownKindName;
}
#pragma GCC diagnostic pop

namespace {

// Writes the report line of each record; false at the first failed write.
// The lines gather in one buffer that goes to the file in blocks of about
// 64 KiB: a write(2) per record would cost a long report more than its text.
bool writeRecords(hpsvrml::FileReplacement& file) {
    constexpr std::size_t kBlock = std::size_t{64} * 1024;
    std::string text(hpsvrml::msg::ReportTitle);
    text += '\n';
    for (const hpsVRMLError& e : errorList()) {
        if (e.GetError() == hps_VET_None) continue;
        text.append(hpsVRMLGetErrorTypeName(e.GetError())).append(":");
        text.append(e.GetMSG() ? e.GetMSG() : "").append(" on line ");
        text.append(std::to_string(e.GetLine())).append("\n");
        if (text.size() < kBlock) continue;
        if (!file.writeAll(text.data(), text.size())) return false;
        text.clear();
    }
    return file.writeAll(text.data(), text.size());
}

} // namespace

// The list is emptied only once the whole report is safely on disk, so a
// failed write (a full disk, an I/O error on close) loses no record; nor does
// it lose the report the file held before.
int hpsVRMLWriteErrorsToFile(const char* path) {
    const hpsvrml::ApiLock lock;
    try {
        hpsvrml::FileReplacement file;
        if (!file.open(path)) return 0;
        const bool written = writeRecords(file);
        if (!file.commit(written)) return 0;
    } catch (const std::bad_alloc&) {
        return 0; // a line could not be assembled; the temporary file is gone
    }
    errorList().clear();
    return 1;
}
