// FaceList: the faces of a coordIndex or normalIndex field, split at -1.
//
// A mesh of a million triangles has a million faces, so a face is not an
// object of its own: all indices sit in one flat array and each face is the
// offset of its first index.  Adding a face or an index is an amortised
// push_back; nothing is allocated per face.
#pragma once

#include <cstddef>
#include <vector>

namespace hpsvrml {

class FaceList {
public:
    // Opens a new, still empty face; the next append goes into it.  A face is
    // opened only when its first index arrives, so no face is ever empty.
    void openFace() { starts_.push_back(indices_.size()); }
    // Appends to the last face (openFace must have been called).
    void append(int index) { indices_.push_back(index); }

    bool empty() const { return starts_.empty(); }
    std::size_t size() const { return starts_.size(); }
    std::size_t faceSize(std::size_t k) const { return end(k) - starts_[k]; }
    const int* face(std::size_t k) const { return indices_.data() + starts_[k]; }

    // Empties the list.  Storage is kept for the next face set unless it is
    // large, so that a huge mesh does not pin its index memory for the rest
    // of the builder's life.
    void clear() {
        constexpr std::size_t kKeep = std::size_t(1) << 16;
        if (indices_.capacity() > kKeep) std::vector<int>().swap(indices_);
        else indices_.clear();
        if (starts_.capacity() > kKeep) std::vector<std::size_t>().swap(starts_);
        else starts_.clear();
    }

private:
    std::size_t end(std::size_t k) const {
        return k + 1 < starts_.size() ? starts_[k + 1] : indices_.size();
    }

    std::vector<int> indices_;
    std::vector<std::size_t> starts_;
};

} // namespace hpsvrml
