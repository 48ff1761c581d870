// The ancestors' part of the shape class tests (see ClassTest.h).
#include "builder/ClassTest.h"

namespace hpsvrml {

bool passesShapeAncestorTest(int typeId) {
    int* const chain[] = {&hpsShape::hpsShapeClassTypeId, &hpsBoundedHapticObj::hpsBoundedHapticObjClassTypeId,
                          &hpsTransform::hpsTransformClassTypeId, &hpsNode::hpsNodeClassTypeId};
    for (int* classId : chain) {
        hpsAssignUniqueId(*classId);
        if (typeId == *classId) return true;
    }
    return false;
}

} // namespace hpsvrml
