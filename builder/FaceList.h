// FaceList: the faces of a coordIndex or normalIndex field, split at -1.
//
// A mesh of a million triangles has a million faces, so a face is not an
// object of its own: all indices sit in one flat array, each face closed by
// a -1 when the next one opens (a stored index is never -1).  Adding an index
// is one amortised push_back, nothing is allocated per face, and growing the
// array copies nothing (GrowingArray.h).  The faces
// are only ever read in order, through a Cursor.
#pragma once

#include <cstddef>

#include "builder/GrowingArray.h"

namespace hpsvrml {

class FaceList {
public:
    // Opens a new, still empty face; the next append goes into it.  A face is
    // opened only when its first index arrives, so no face is ever empty.
    void openFace() {
        if (faces_ != 0) {
            indices_.push_back(kEnd);
            ++bySize_[lastSize_ < 4 ? lastSize_ : 0];
        }
        lastSize_ = 0;
        ++faces_;
    }
    // Appends to the last face (openFace must have been called).
    void append(int index) {
        indices_.push_back(index);
        ++lastSize_;
    }

    // Notes a -1 read into the list, wherever it stands: a normalIndex
    // without any is one index per face when normals are per face.
    void noteSeparator() { separated_ = true; }
    bool hasSeparator() const { return separated_; }

    bool empty() const { return faces_ == 0; }
    std::size_t size() const { return faces_; }
    // Faces of `n` (1, 2 or 3) indices, counted as they close.
    std::size_t facesOfSize(std::size_t n) const {
        return bySize_[n] + (faces_ != 0 && lastSize_ == n ? 1 : 0);
    }

    // Faces of more than 3 indices, and all indices of all faces.
    std::size_t facesOfMoreThanThree() const {
        return bySize_[0] + (faces_ != 0 && lastSize_ > 3 ? 1 : 0);
    }
    std::size_t indexCount() const { return indices_.size() - (faces_ != 0 ? faces_ - 1 : 0); }

    // Gives back the memory of the indices before `face` (a face the cursor
    // of a last reading pass stands at); see GrowingArray::discardBefore.
    void discardBefore(const int* face) {
        indices_.discardBefore(static_cast<std::size_t>(face - indices_.data()));
    }

    // Walks the faces in order.
    class Cursor {
    public:
        explicit Cursor(const FaceList& list)
            : next_(list.indices_.data()), end_(list.indices_.data() + list.indices_.size()) {
            advance();
        }
        bool done() const { return done_; }
        const int* face() const { return face_; }
        std::size_t faceSize() const { return size_; }
        void advance() {
            if (next_ == end_) {
                done_ = true;
                return;
            }
            face_ = next_;
            while (next_ != end_ && *next_ != kEnd) ++next_;
            size_ = static_cast<std::size_t>(next_ - face_);
            if (next_ != end_) ++next_; // past the -1
        }

    private:
        const int* next_;
        const int* end_;
        const int* face_ = nullptr;
        std::size_t size_ = 0;
        bool done_ = false;
    };

    // Empties the list.  Storage is kept for the next face set unless it is
    // large, so that a huge mesh does not pin its index memory for the rest
    // of the builder's life.
    void clear() {
        constexpr std::size_t kKeep = std::size_t(1) << 16;
        if (indices_.capacity() > kKeep) indices_.release();
        else indices_.clear();
        faces_ = 0;
        lastSize_ = 0;
        separated_ = false;
        for (std::size_t& n : bySize_) n = 0;
    }

private:
    static constexpr int kEnd = -1;
    GrowingArray<int> indices_;
    std::size_t faces_ = 0;
    std::size_t lastSize_ = 0;                    // of the last face, still open
    std::size_t bySize_[4] = {0, 0, 0, 0};        // closed faces of 1, 2, 3 indices; [0]: more
    bool separated_ = false;                      // a -1 was read
};

} // namespace hpsvrml
