// Support for the robustness suite (see Robustness.h).
#include "Robustness.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "scanner/ScannerTesting.h"

namespace hpsrobust {

TempFile::TempFile(const std::string& contents) {
    // Tells apart the files of one process; atomic because objects may also be made on the threads
    // that runWithStack starts.
    static std::atomic<int> counter{0};
    // CTest runs the cases of a suite as processes of their own, side by side.
    path_ = testing::TempDir() + "hps_robust_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".wrl";
    std::ofstream out(path_, std::ios::binary);
    // Written by length and in binary mode, so zero bytes and line ends in a generated text reach
    // the file unchanged.
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

TempFile::~TempFile() { std::remove(path_.c_str()); }

hpscorpus::Outcome readText(const std::string& text) {
    // Lives until the return, so the read has finished before the file is removed.
    TempFile file(text);
    return hpscorpus::readQuietly(file.path());
}

std::string checkOutcome(const hpscorpus::Outcome& o) {
    std::string problems;
    int syntaxErrors = 0;
    for (const hpsVRMLError& e : o.errors) {
        // Relies on the enumerators from hps_VET_NoFile to hps_VET_InvalidHeader being contiguous;
        // hps_VET_None in a record counts as a problem.
        if (e.GetError() < hps_VET_NoFile || e.GetError() > hps_VET_InvalidHeader)
            problems += "record of kind " + std::to_string(e.GetError()) + "; ";
        if (!e.GetMSG()) problems += "record without a message; ";
        if (e.GetError() == hps_VET_SyntaxError) ++syntaxErrors;
    }
    if (o.root) {
        if (syntaxErrors) problems += "a scene and a syntax error; ";
    } else {
        // The count is tested first, so back() is reached only with a record in the list. No scene
        // and no records gives "0 syntax errors without a scene; ".
        if (syntaxErrors != 1) problems += std::to_string(syntaxErrors) + " syntax errors without a scene; ";
        else if (o.errors.back().GetError() != hps_VET_SyntaxError) problems += "records after the syntax error; ";
    }
    return problems;
}

std::string describeRecords(const hpscorpus::Outcome& o) {
    std::string text;
    for (const hpsVRMLError& e : o.errors) {
        std::string name = hpsVRMLGetErrorTypeName(e.GetError());
        if (name.compare(0, 8, "hps_VET_") == 0) name.erase(0, 8);
        std::string message = e.GetMSG() ? e.GetMSG() : "(null)";
        if (message.size() > 40) message = message.substr(0, 40) + "...";
        if (!text.empty()) text += "; ";
        text += name + "@" + std::to_string(e.GetLine()) + "[" + message + "]";
    }
    return text;
}

hpscorpus::Outcome readInBlocks(const std::string& path, std::size_t block, bool listFastPath) {
    hpsvrml::setScannerReadLimit(block);
    hpsvrml::setScannerFastPaths(listFastPath);
    hpscorpus::Outcome o = hpscorpus::readQuietly(path);
    // Both knobs outlast the call, and later reads in the process would inherit them; 0 lifts the
    // limit and true is the usual setting.
    hpsvrml::setScannerReadLimit(0);
    hpsvrml::setScannerFastPaths(true);
    return o;
}

hpscorpus::Census writeAndReread(hpsSeparator* root, std::string* records) {
    // Created empty just to reserve a name that the writer then fills. The second scene is freed
    // on return; only its census and the record text survive.
    const TempFile copy("");
    EXPECT_EQ(1, hpsWriteBogusVRMLFile(copy.path().c_str(), root));
    const hpscorpus::Outcome again = hpscorpus::readQuietly(copy.path());
    if (records) *records = describeRecords(again);
    return again.census;
}

hpsSeparator* makeChain(int depth, const char* leafName) {
    auto* root = new hpsSeparator();
    // Always the deepest separator so far. With a depth of 2 the result is root, child and named
    // grandchild; with 0 the root itself gets the name.
    hpsSeparator* bottom = root;
    for (int i = 0; i < depth; ++i) {
        auto* next = new hpsSeparator();
        bottom->addChild(next);
        bottom = next;
    }
    bottom->setName(hpsNodeName(leafName));
    return root;
}

namespace {

struct ThreadWork {
    const std::function<void()>* work;
    std::string failure;
};

// An exception leaving a thread's start function would end the whole process, so it is turned into
// text for runWithStack to report.
void* runThread(void* arg) {
    auto* t = static_cast<ThreadWork*>(arg);
    try {
        (*t->work)();
    } catch (const std::exception& e) {
        t->failure = e.what();
    } catch (...) {
        t->failure = "an exception";
    }
    return nullptr;
}

} // namespace

void runWithStack(std::size_t stackBytes, const std::function<void()>& work) {
    pthread_attr_t attr;
    ASSERT_EQ(0, pthread_attr_init(&attr));
    // Fails for sizes below the system's minimum thread stack, and the work is then not run at
    // all.
    ASSERT_EQ(0, pthread_attr_setstacksize(&attr, stackBytes));
    ThreadWork t{&work, ""};
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(&thread, &attr, runThread, &t));
    // The thread uses `t` and `work` through pointers into this frame, so the join must come
    // before `failure` is read and before the function returns.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ("", t.failure);
}

} // namespace hpsrobust
