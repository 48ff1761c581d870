// SceneBuilder: turns the events of one parse into a HAPTOS scene graph.
//
// One builder per read.  It keeps the stacks of open node types and fields,
// the separator that receives new nodes (currentParent) and the node attached
// last (currentNode), performs DEF and USE, and hands each event to
// translateEvent, which gives it its meaning for the host scene.
//
// The builder never owns the scene: every node it creates is attached under
// root, and root goes to the caller of the read.  Its work is split over
//   SceneBuilder.cpp   state, events, attaching, DEF/USE, teardown
//   Translate.cpp      translateEvent: node types, fields, values; the place
//                      of each Inline (hps_VRO_Inline), which the reader
//                      fills once the parse is over
//   FaceSetMesh.cpp    IndexedFaceSet data, and the host mesh made of the
//                      triangles pairTriangleFaces gives (FaceSetPairing.h)
//   PolygonMesh.cpp    the same with faces of any size, from cutPolygonFaces
//                      (hps_VRO_Polygons)
//   GridMesh.cpp       ElevationGrid: gridSurface, into the face-set lists
//                      (hps_VRO_Grids)
//   ExtrusionMesh.cpp  Extrusion: extrude, into the same lists (hps_VRO_Grids)
//   MeshOrigin.cpp     where each mesh's triangles came from, and the faces
//                      it lost (hpsVRMLMeshOrigin)
//   ExactTransforms.cpp  a Transform's scale kept exactly (hps_VRO_ExactTransforms)
//   Choices.cpp        Switch and LOD that keep one child (hps_VRO_Choices)
//   InlinePlaces.cpp   the Inline places of USE copies, and the list to read
// The geometry itself (FaceSetPairing, PolygonMesh.h, GridMesh.h,
// ExtrusionMesh.h, Triangulate.h) is worked out by functions over plain
// lists that know neither the builder nor the host scene.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <hpsHAPTOS.h>
#include <hpsVRML.h>

#include "builder/ExactTransforms.h"
#include "builder/ExtrusionMesh.h"
#include "builder/FaceList.h"
#include "builder/FaceSetPairing.h"
#include "builder/GridMesh.h"
#include "builder/GrowingArray.h"
#include "base/EventSink.h"

namespace hpsvrml {

struct Primitive; // base/Primitives.h

// The most that the USE copies of one read may cost, each node counting 8
// and each mesh vertex and triangle 1 (about their sizes in memory); 0 puts
// back the default, 2^23.  A USE beyond it ends the read as running out of
// memory does.  For tests and the fuzzer, which keep their runs small.
void setUseCopyLimit(std::size_t cost);
// The limit in force (expanded prototypes count against it too).
std::size_t useCopyLimit();

// What a copy of the subtree at `node` costs against the USE limit.
std::size_t copyCostOf(const hpsNode* node);

// The origin records of meshes that are no part of the scene (those of a
// Switch's unchosen children), kept for the USE copies of them.
using SetAsideOrigins = std::unordered_map<const hpsTriPolyMeshHaptic*, hpsVRMLMeshOrigin>;

// Gives each mesh of `copy`, a copy of `original`, the origin record of the
// mesh it copies (found in the list, else in `setAside`).
void recordCopiedMeshOrigins(const hpsNode& original, const hpsNode& copy,
                             const SetAsideOrigins* setAside = nullptr);

// An Inline met by a read with hps_VRO_Inline: the separator in its place
// (named by its DEF), its url entries in order, and the line it stands on.
// A USE copy of an Inline (or of a group holding one) has a place of its
// own, filled with a copy of what the original's place holds once that is
// read: `copyOf` is then the original's place, which comes earlier in the
// list; null for a place whose file is read.
struct InlinePlace {
    hpsSeparator* place;
    std::vector<std::string> urls;
    int line;
    hpsSeparator* copyOf = nullptr;
};

// The Inline places of one parse, in file order, and what its USE copies
// cost (the copies of inlined content count against the same limit).
struct InlineList {
    std::vector<InlinePlace> places;
    std::size_t copyCost = 0;
};

enum class BuilderEvent { BeginNode = 1, EndNode = 2, BeginField = 3, EndField = 4, FieldValue = 5 };

class SceneBuilder : public EventSink {
public:
    // `options`: the hpsVRMLReadOption bits of the read (0: the default read).
    explicit SceneBuilder(unsigned options = 0);
    ~SceneBuilder() override; // leaves root and its scene alone

    SceneBuilder(const SceneBuilder&) = delete;
    SceneBuilder& operator=(const SceneBuilder&) = delete;

    // The scene built so far; null after destroyPartialScene.
    hpsSeparator* getRoot() const { return root; }
    // Hands the finished scene over: from here the builder holds no
    // pointer into it, so that a later destroyPartialScene (a read that
    // runs out of memory after this one's parse) cannot reach it.
    hpsSeparator* takeRoot();
    // The separators of Transforms whose scale only hps_VRO_ExactTransforms
    // keeps, with what they could not hold (ExactTransforms.h).
    ExactScales& getExactScales() { return exactScales; }
    // The Inlines of the scene, in file order, and what the copies cost so
    // far (no places after destroyPartialScene).  An Inline among a Switch's
    // unchosen children is none of them; a USE copy of such a one reads its
    // file itself, or copies the first such copy.
    InlineList inlinesToRead() const;
    // The parse is over: what was set aside for the USEs that could follow
    // (a Switch's unchosen children) is freed.
    void parseEnded();

    int beginNode(TokenCode nodeType) override;
    int endNode(TokenCode nodeType) override;
    int beginField(TokenCode field) override;
    int endField(TokenCode field) override;
    int fieldValue(const char* text) override;
    bool takesElementRuns() const override { return valueSink != ValueSink::None; }
    bool wantsChoiceEvents() const override { return reads(hps_VRO_Choices); }
    std::size_t fieldValueRun(const ElementRun& run) override;
    void markDefPending() override;
    void setDefName(const char* name) override;
    void useNode(const char* name) override;
    void destroyPartialScene() override;
    // Counts `cost` against the USE copy limit, as copies already made
    // (the text that expanded prototypes added).
    void chargeCopyCost(std::size_t cost) { copyCost += cost; }

    // Gives one event its meaning (text is "" except for FieldValue).
    // 1 when handled or passed over, 0 when it failed with a recorded error.
    int translateEvent(BuilderEvent event, const char* text);

    // Attaching, for the translation step.
    void addNode(hpsTransform* node);           // attach; becomes currentNode
    // Attach; becomes currentParent too.  False when it could not be
    // attached (a non-null separator is then deleted).
    bool pushParent(hpsSeparator* separator);
    void popParent();                           // back to the parent of currentParent
    void saveState();                           // outermost save wins
    void restoreState();

    hpsSeparator* getCurrentParent() const { return currentParent; }
    hpsTransform* getCurrentNode() const { return currentNode; }

private:
    // DEF and USE of the nodes that build no host node of their own
    // (SceneBuilder.cpp): a Coordinate's points and a Normal's vectors, what
    // a Shape's geometry built, and the names of the rest.
    void rememberNameOfNodeThatBuildsNothing(TokenCode nodeType, const std::string& name);
    void endNamedData(TokenCode nodeType);
    bool useSharedData(const std::string& name);
    hpsNode* findShapeGeometry(const std::string& name) const;
    bool isDefinedName(const std::string& name) const;

    void attachChild(hpsSeparator* parent, hpsTransform* node);
    hpsNode* findNamed(const char* name) const;
    void rememberNames(hpsNode* subtree);
    static void destroyTree(hpsSeparator* separator);
    // Records hps_VET_FieldConversionFailure when `result` is not 0; returns
    // 1 when the conversion succeeded.
    static int checkConversion(int result) { return result == 0 ? 1 : conversionFailed(); }
    static int conversionFailed(); // records the failure; returns 0

    // Translate.cpp
    int shapeEvent(const Primitive& primitive, BuilderEvent event, TokenCode field, const char* text);
    int groupEvent(TokenCode node, BuilderEvent event, TokenCode field);
    int transformEvent(BuilderEvent event, TokenCode field, const char* text);
    int checkHeader(const char* text);
    int inlineEvent(BuilderEvent event, TokenCode field, const char* text);
    // InlinePlaces.cpp
    void addPlace(const InlinePlace& in, std::size_t original);
    void registerCopiedPlaces(const hpsNode& original, const hpsNode& copy);

    // Choices.cpp: Switch and LOD with hps_VRO_Choices.
    struct OpenChoice;
    int choiceEvent(TokenCode node, BuilderEvent event, TokenCode field, const char* text);
    void keepOnlyChosen(const OpenChoice& choice);
    void setAside(const OpenChoice& choice, const std::vector<hpsTransform*>& unchosenNodes);
    void markUnchosenPlaces(const OpenChoice& choice, const std::unordered_set<const hpsNode*>& unchosenNodes);
    void setAsideOrigins(std::size_t first, const std::vector<hpsTransform*>& unchosenNodes);
    int applyTransformField(TokenCode field, const char* text);
    int applyShapeField(const Primitive& primitive, TokenCode field, const char* text);

    // FaceSetMesh.cpp
    int faceSetEvent(TokenCode node, BuilderEvent event, TokenCode field, const char* text);
    int collectPoint(GrowingArray<hpsPoint>& list, const char* text);
    int collectIndex(FaceList& faces, int& newFacePending, const char* text);
    int collectToSink(const char* text);
    std::size_t collectPointRun(GrowingArray<hpsPoint>& list, const ElementRun& run);
    // The points of a face set's own Coordinate become the vertices of its
    // mesh as they arrive, and its Normal's vectors the mesh's normals,
    // with no list in between.
    hpsTriPolyMesh* meshFilledOnArrival(TokenCode faceSetType) const;
    void addToMesh(const hpsPoint& value) {
        if (valueSink == ValueSink::MeshVertices) arrivalMesh->createVertex(value, hpsTriPolyMesh::kAutoId);
        else arrivalMesh->addNormal(value);
    }
    int collectIntoMesh(const char* text);
    std::size_t collectRunIntoMesh(const ElementRun& run);
    void addSharedToMesh(TokenCode field, const std::vector<hpsPoint>& values);
    std::size_t collectIndexRun(FaceList& faces, int& newFacePending, const ElementRun& run);
    bool currentNodeIsMeshNode() const;
    void addMeshNode(); // an empty mesh node, attached; becomes currentNode
    void buildFaceSetMesh();
    void takeArrivedData(hpsTriPolyMesh& mesh);
    void resetFaceSetData();

    // PolygonMesh.cpp: buildFaceSetMesh when faces of any size are read;
    // what became of the faces.
    FaceCounts buildPolygonMesh(hpsTriPolyMesh& mesh);

    // MeshOrigin.cpp: the origin record of a finished mesh, from what became
    // of its faces; those of the meshes in a USE copy, which are the
    // originals' (base/MeshOrigins.h).
    void recordMeshBuilt(const hpsTriPolyMeshHaptic& shape, const FaceCounts& counts);

    // GridMesh.cpp: ElevationGrid (hps_VRO_Grids), through the face-set lists.
    int gridEvent(BuilderEvent event, TokenCode field, const char* text);
    int applyGridField(TokenCode field, const char* text);
    void buildGridMesh();

    // ExtrusionMesh.cpp: Extrusion (hps_VRO_Grids), through the same lists.
    int extrusionEvent(BuilderEvent event, TokenCode field, const char* text);
    int applyExtrusionField(TokenCode field, const char* text);
    void buildExtrusionMesh();
    // The node types whose Coordinate and Normal fill the face-set lists.
    bool isMeshNodeType(TokenCode t) const {
        return t == tok::IndexedFaceSet || (t == tok::ElevationGrid && reads(hps_VRO_Grids));
    }

    const unsigned options_;
    bool reads(unsigned option) const { return (options_ & option) != 0; }

    int savedStateActive = 0;
    hpsSeparator* root = nullptr;
    hpsTransform* savedCurrentNode = nullptr;
    hpsSeparator* savedCurrentParent = nullptr;
    hpsSeparator* currentParent = nullptr;
    hpsTransform* currentNode = nullptr;
    std::vector<TokenCode> nodeTypeStack;
    std::vector<TokenCode> fieldStack;
    int defPending = 0;
    std::string defName; // "" when no name is set

    // For USE: the first node attached with each name, which is the node
    // root->getByName finds (see findNamed), and what the copies have cost.
    std::unordered_map<std::string, hpsNode*> firstNamed;
    hpsTransform* usedCopy = nullptr; // the copy useNode is attaching, if any
    std::size_t copyCost = 0;

    // Exporters write a mesh's Coordinate (or Normal) once, with DEF, and
    // share it through "coord USE name" in other face sets; the same for a
    // Shape through "USE name" among children.  Such nodes build no host
    // node, so a USE finds none: these hold what a USE of them stands for.
    // The latest DEF of a name wins, as in VRML.
    std::unordered_map<std::string, std::vector<hpsPoint>> sharedPoints;  // Coordinate
    std::unordered_map<std::string, std::vector<hpsPoint>> sharedVectors; // Normal
    std::unordered_map<std::string, hpsTransform*> shapeGeometry; // DEF'd Shape: what it built, or null
    std::unordered_set<std::string> namesThatBuildNothing;         // every other such DEF
    // The DEF'd Coordinate or Normal open now ("" when none), whether its
    // values go to the face set's own list, else to namedDataValues.
    std::string namedData;
    bool namedDataInMesh = false;
    GrowingArray<hpsPoint> namedDataValues;
    // The DEF'd Shape open now ("" when none), and the first node attached
    // inside it: the node its geometry built.
    std::string namedShape;
    hpsTransform* namedShapeBuilt = nullptr;

    // IndexedFaceSet accumulators (FaceSetMesh.cpp).
    GrowingArray<hpsPoint> coordinatePoints;
    GrowingArray<hpsPoint> normalVectors;
    FaceList normalFaces;
    int normalPerVertex = 1;
    FaceList coordinateFaces;
    int newCoordinateFacePending = 0;
    int newNormalFacePending = 0;
    double creaseAngle = 0.0;
    int convex = 1; // read only with hps_VRO_Polygons
    int ccw = 1;    // read only with hps_VRO_Ccw

    // ElevationGrid fields other than those a face set has too (GridMesh.cpp).
    GridData grid;
    ExtrusionData extrusion; // the Extrusion open now (ExtrusionMesh.cpp)

    // Every Inline place of the parse, in the order met, USE copies' too.
    // `original` is the index of the place a copy copies (kRead for one
    // whose file is read); `unchosen` marks a place that a Switch set aside.
    struct MetPlace {
        static constexpr std::size_t kRead = static_cast<std::size_t>(-1);
        InlinePlace in;
        std::size_t original;
        bool unchosen;
    };
    std::vector<MetPlace> placesMet;
    std::unordered_map<const hpsNode*, std::size_t> placeIndex; // place -> its index in placesMet
    bool inlineOpen = false; // the last of them is the Inline open now

    // The Switch and LOD nodes open now, innermost last (Choices.cpp).
    struct OpenChoice {
        TokenCode type;          // Switch or LOD
        hpsSeparator* parent;    // where its children's nodes hang (null: nowhere)
        int first;               // the number of parent's children before it began
        std::vector<int> bounds; // of its latest list: where each child's nodes begin, and the last ends
        int chosen;              // whichChoice; 0 for a LOD
        std::size_t firstOrigin; // the number of mesh origin records before it began
        std::size_t firstPlace;  // the number of placesMet before it began
    };
    std::vector<OpenChoice> openChoices;
    // The children that Switch and LOD did not choose, detached from the
    // scene and kept for the USEs of the names inside them; and the origin
    // records of their meshes, taken out of the list.
    std::unique_ptr<hpsSeparator> unchosen;
    SetAsideOrigins unchosenOrigins;

    // Where the values of the open field go once the first of them has
    // passed translateEvent and its checks (FaceSetMesh.cpp).  Nothing those
    // checks read (the two stacks, currentNode, root) changes between two
    // values of one field, so the millions of values of a mesh's lists skip
    // them and go straight to their accumulator.  Every other event, and DEF
    // and USE, set it back to None.
    enum class ValueSink : unsigned char {
        None,
        CoordinatePoints,
        NormalVectors,
        CoordinateIndices,
        NormalIndices,
        NamedData, // the values of a DEF'd Coordinate or Normal outside a face set
        MeshVertices, // the points of an IndexedFaceSet's Coordinate: arrivalMesh
        MeshNormals   // the vectors of its Normal: arrivalMesh
    };
    ValueSink valueSink = ValueSink::None;
    hpsTriPolyMesh* arrivalMesh = nullptr; // while valueSink is MeshVertices or MeshNormals

    // The separators of the open Transform nodes, innermost last (null for
    // one that could not be attached).  A Transform's own field values go to
    // its separator, whatever was attached inside it before them: field order
    // carries no meaning in VRML.
    std::vector<hpsSeparator*> transformStack;
    // hps_VRO_ExactTransforms: the scale and scaleOrientation of the open
    // Transforms as given, and of the finished ones whose scale is not
    // uniform (ExactTransforms.h).
    ExactScales exactScales;
    void settleExactScale(hpsSeparator* separator);
};

} // namespace hpsvrml
