// check --mesh: the soundness of a scene's meshes as a table of text, one
// row per mesh and a row for the scene.
#pragma once

#include "SceneMeshes.h"

#include <string>

namespace hpscli {

std::string meshTable(const SceneSoundness& scene);

// "closed, oriented, clean", or what the mesh is not: "open, misoriented".
std::string verdictText(const MeshSoundness& m);

} // namespace hpscli
