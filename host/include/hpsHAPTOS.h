// HAPTOS40: the scene-graph classes of the HAPTOS haptics toolkit that the
// VRML reader creates and the VRML writer walks.
//
// This is a small, complete stand-in for the part of the toolkit's own
// library that the reader uses; it is built as a shared library of its own
// (libHAPTOS40) so that the real one can take its place at link time.
//
// Class hierarchy (getTypeId() gives the exact class):
//
//   hpsNode
//    └ hpsTransform
//       ├ hpsSeparator                (ordered children, owns them)
//       └ hpsBoundedHapticObj
//          └ hpsShape
//             ├ hpsSphere, hpsCube, hpsCone, hpsCylinder
//             ├ hpsTriPolyMeshHaptic  (wraps and owns an hpsTriPolyMesh)
//             └ hpsPolyMesh           (plain vertex and polygon arrays)
//
// Ownership: a separator owns its children; `delete root` frees a whole scene.
// Every tree walk (destruction, Clone, getByName) is iterative, so scenes of
// any depth are handled without deep recursion on the C++ stack.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <new>
#include <string>
#include <vector>

#define HPS_HOST_API __attribute__((visibility("default")))

// Gives `id` a process-wide unique, non-zero value if it has none yet (0).
// Class type ids start at 0 and are made valid by this call before use.
HPS_HOST_API void hpsAssignUniqueId(int& id);

// Version text of the host library, e.g. "4.0".
HPS_HOST_API const char* hpsGetVersion();

// ---------------------------------------------------------------------------
// Value types

class HPS_HOST_API hpsPoint {
public:
    double x = 0.0, y = 0.0, z = 0.0;

    hpsPoint() = default;
    hpsPoint(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    bool operator==(const hpsPoint& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const hpsPoint& o) const { return !(*this == o); }
};

// A direction; the same three doubles as a point.
typedef hpsPoint hpsVector;

// Writes x, y and z separated by single blanks, each in the stream's current
// number format: (1.5, 2, -3) prints as "1.5 2 -3".
HPS_HOST_API std::ostream& operator<<(std::ostream& os, const hpsPoint& p);

class HPS_HOST_API hpsNodeName {
public:
    hpsNodeName() = default;
    hpsNodeName(const char* text) : text_(text ? text : "") {} // NOLINT: implicit by design
    explicit hpsNodeName(const std::string& text) : text_(text) {}

    const char* c_str() const { return text_.c_str(); }
    bool empty() const { return text_.empty(); }
    bool operator==(const hpsNodeName& o) const { return text_ == o.text_; }
    bool operator!=(const hpsNodeName& o) const { return text_ != o.text_; }

private:
    std::string text_;
};

// Row-major 4x4 affine matrix acting on column vectors (p' = M p).
class HPS_HOST_API hpsTransformMatrix {
public:
    double m[4][4];

    hpsTransformMatrix(); // identity
    static hpsTransformMatrix translation(const hpsPoint& t);
    static hpsTransformMatrix scaling(double s);
    // Rotation about `axis` (need not be unit length) by `angle` radians.
    static hpsTransformMatrix rotation(const hpsVector& axis, double angle);

    hpsTransformMatrix operator*(const hpsTransformMatrix& o) const;
    hpsPoint transformPoint(const hpsPoint& p) const;
    hpsPoint getTranslation() const;

    // Euler angles of the rotation part, in radians, for the convention
    // R = Rz(z) * Ry(y) * Rx(x) (turn about X first, then Y, then Z).
    // A rotation about a single coordinate axis gives exact zeros about the
    // other two.  Any uniform scale in the matrix is divided out first.
    void getRotationAngles(hpsPoint& angles) const;
};

// ---------------------------------------------------------------------------
// Nodes

class hpsSeparator;
class hpsTransform;

class HPS_HOST_API hpsNode {
public:
    static int hpsNodeClassTypeId;

    hpsNode();
    hpsNode(const hpsNode& other); // copies the name, not the parent link
    hpsNode& operator=(const hpsNode&) = delete;
    virtual ~hpsNode();

    virtual int getTypeId() const;
    // Deep, independent copy with no parent.  Never null for the classes here.
    virtual hpsNode* Clone() const;
    virtual hpsTransform* AsTransform();

    void setName(const hpsNodeName& name) { assignName(name); }
    const hpsNodeName& getName() const { return name_ ? *name_ : kNoName; }

    // The separator this node is attached to, or null.
    hpsSeparator* getParent() const { return parent_; }

    // Nodes up to 256 bytes, every class here and most derived ones, are
    // carved from large pooled blocks: a scene of many small nodes costs no
    // call to malloc per node, and its memory comes largely in huge pages.
    // Larger and over-aligned classes go to the heap.  A node made by a
    // new-expression is deleted with delete, as usual.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void* operator new(std::size_t size, std::align_val_t alignment);
    static void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept;
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void* p, std::size_t size) noexcept;
    static void operator delete(void* p, std::size_t size, std::align_val_t alignment) noexcept;
    // Called only when a constructor fails after a nothrow allocation.
    static void operator delete(void* p, const std::nothrow_t&) noexcept;
    static void operator delete(void* p, std::align_val_t alignment, const std::nothrow_t&) noexcept;
    static void operator delete(void*, void*) noexcept {}

private:
    friend class hpsSeparator;
    // Most nodes of a scene have no name: a named one keeps its name in a
    // block of its own, and the others share one empty name.
    void assignName(const hpsNodeName& name);
    static const hpsNodeName kNoName;
    hpsNodeName* name_ = nullptr;
    hpsSeparator* parent_ = nullptr;
};

// A node with a VRML-style transformation:
//   M = T * C * R * S * C^-1
// (translation, center, axis-angle rotation, uniform scale).
class HPS_HOST_API hpsTransform : public hpsNode {
public:
    static int hpsTransformClassTypeId;

    hpsTransform();
    hpsTransform(const hpsTransform& other);
    ~hpsTransform() override;

    int getTypeId() const override;
    hpsNode* Clone() const override;
    hpsTransform* AsTransform() override { return this; }

    virtual void setCenter(const hpsPoint& center);
    // The axis is normalised; a zero axis leaves no rotation.
    virtual void setRotate(const hpsVector& axis, double angle);
    virtual void setScale(double scale);
    virtual void setPosition(const hpsPoint& translation);
    virtual void invalidateCumTransf();

    const hpsPoint& getCenter() const { return center_; }
    // Unit axis and angle as set (axis (0, 0, 1) and angle 0 when none).
    void getRotate(hpsVector& axis, double& angle) const;
    double getScale() const { return scale_; }
    const hpsPoint& getTranslation() const { return translation_; }

    // Translation part of the composed matrix: with a center and a rotation
    // or scale, the center is folded in, so translation, rotation and scale
    // alone reproduce the transformation.
    hpsPoint getPosition() const;
    // (s, s, s) for the uniform scale s.
    hpsPoint getScaleFactor() const;
    // The composed matrix M, made on the first request (which allocates it:
    // std::bad_alloc should memory run out) and kept current from then on.
    const hpsTransformMatrix& getTransformMatrix() const;
    // Angles about X, Y, Z of the rotation (see hpsTransformMatrix).  Exactly
    // 0.0 about the axes that a single-axis rotation does not turn; the
    // angle about the turned axis is the one set, negated for a negative
    // axis, and not brought into (-pi, pi].
    void getRotationAngles(hpsPoint& angles) const;

    // Cached world transform: recomputed from the parents' chain on demand
    // after invalidateCumTransf().
    const hpsTransformMatrix& getCumulativeTransform() const;

private:
    // The composed matrix and the world transform, made on the first
    // request for either: most nodes of a scene that is read and written
    // never need them, so a node carries only its parts and a pointer.
    struct Matrices;
    // Called by every setter: keeps the composed matrix current once it
    // exists, and marks the world transforms stale.
    void partsChanged();
    Matrices& matrices() const;

    hpsPoint center_;
    hpsVector axis_{0.0, 0.0, 1.0};
    double angle_ = 0.0;
    double scale_ = 1.0;
    hpsPoint translation_;
    mutable std::atomic<Matrices*> matrices_{nullptr};
};

class HPS_HOST_API hpsSeparator : public hpsTransform {
public:
    static int hpsSeparatorClassTypeId;

    hpsSeparator();
    hpsSeparator(const hpsSeparator& other); // deep copy of the subtree
    ~hpsSeparator() override;                 // deletes the subtree

    int getTypeId() const override;
    hpsNode* Clone() const override;

    // Appends `child` (ignored when null or already attached elsewhere).
    void addChild(hpsTransform* child);
    // Detaches `child` without deleting it; false when it is no child.
    bool removeChild(hpsTransform* child);
    // i-th child, or null when i is out of range.
    hpsTransform* getChild(int i) const;
    int getNumChildren() const { return static_cast<int>(childCount_); }

    // First node named `name` in this subtree, this separator included,
    // in depth-first pre-order; null when none (an empty name names none).
    hpsNode* getByName(const hpsNodeName& name);

private:
    friend class hpsNode;
    struct ShallowCopy {};
    // Copies the transformation and the name only; the copy constructor
    // fills in the children with an explicit worklist.
    hpsSeparator(const hpsSeparator& other, ShallowCopy);
    // Deletes every node below this one, leaving it childless.
    void deleteSubtree();
    // Drops `child` from the list (it is being destroyed).
    void forgetChild(const hpsNode* child);

    // The list of children: the first one in place, as most separators of
    // a file hold a single node; from the second on, an array on the heap.
    hpsTransform* const* children() const { return childCapacity_ > 1 ? childArray_ : &onlyChild_; }
    // Appends without any check; std::bad_alloc leaves the list unchanged.
    void appendChild(hpsTransform* child);
    void eraseChild(std::uint32_t index);
    // Empties the list, giving back its array.
    void clearChildren();

    union {
        hpsTransform* onlyChild_ = nullptr; // while childCapacity_ <= 1
        hpsTransform** childArray_;
    };
    std::uint32_t childCount_ = 0;
    std::uint32_t childCapacity_ = 0;
};

class HPS_HOST_API hpsBoundedHapticObj : public hpsTransform {
public:
    static int hpsBoundedHapticObjClassTypeId;

    hpsBoundedHapticObj();
    int getTypeId() const override;
    hpsNode* Clone() const override;

    // Radius of the bounding sphere used for touch detection.
    static void setBoundingRadius(hpsBoundedHapticObj* obj, double radius);
    double getBoundingRadius() const { return boundingRadius_; }

protected:
    double boundingRadius_ = 0.0;
};

class HPS_HOST_API hpsShape : public hpsBoundedHapticObj {
public:
    static int hpsShapeClassTypeId;

    hpsShape();
    int getTypeId() const override;
    hpsNode* Clone() const override;
};

// Defaults are VRML's: radius 1.
class HPS_HOST_API hpsSphere : public hpsShape {
public:
    static int hpsSphereClassTypeId;
    double radius = 1.0;

    hpsSphere();
    int getTypeId() const override;
    hpsNode* Clone() const override;
};

// Defaults are VRML's: 2 x 2 x 2.  Width along x, height along y, length along z.
class HPS_HOST_API hpsCube : public hpsShape {
public:
    static int hpsCubeClassTypeId;

    hpsCube();
    int getTypeId() const override;
    hpsNode* Clone() const override;

    void setWidth(double w) { width = w; }
    void setHeight(double h) { height = h; }
    void setLength(double l) { length = l; }
    double getWidth() const { return width; }
    double getHeight() const { return height; }
    double getLength() const { return length; }

    double width = 2.0, height = 2.0, length = 2.0;
};

// Defaults are VRML's: bottom radius 1, height 2.
class HPS_HOST_API hpsCone : public hpsShape {
public:
    static int hpsConeClassTypeId;
    double radius = 1.0; // bottom radius
    double height = 2.0;

    hpsCone();
    int getTypeId() const override;
    hpsNode* Clone() const override;
};

// Defaults are VRML's: radius 1, height 2.
class HPS_HOST_API hpsCylinder : public hpsShape {
public:
    static int hpsCylinderClassTypeId;
    double radius = 1.0;
    double height = 2.0;

    hpsCylinder();
    int getTypeId() const override;
    hpsNode* Clone() const override;
};

// ---------------------------------------------------------------------------
// Triangle meshes

class HPS_HOST_API hpsPolyProperty {
public:
    virtual ~hpsPolyProperty();
    virtual int getKindId() const = 0;
    virtual hpsPolyProperty* clone() const = 0;
    // Fills `p` with the property's 3-D value; false if it has none.
    virtual bool getPoint3DValue(hpsPoint& p) const;
};

// A normal attached to a corner or a whole triangle.  Allocated from a pool,
// so creating one per corner of a large mesh costs no call to malloc.
class HPS_HOST_API hpsNormalPolyProperty : public hpsPolyProperty {
public:
    static int s_Id;

    explicit hpsNormalPolyProperty(const hpsPoint& normal) : normal_(normal) {}
    int getKindId() const override { return s_Id; }
    hpsPolyProperty* clone() const override;
    bool getPoint3DValue(hpsPoint& p) const override;

    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

private:
    hpsPoint normal_;
};

// Properties of one triangle: one per corner and one for the whole triangle.
// Owns what is set on it; setting a slot again deletes the old property.
// Should memory run out when the first property is set, the property given
// is deleted and std::bad_alloc thrown, the container staying empty.
//
// The container of a mesh's triangle may instead refer to normals of the
// mesh's normal table by index (hpsTriPolyMesh::setCornerNormals and its
// kin).  Its getters then return the table's entries: views that stay valid
// as long as the mesh, that the container does not own and that no one may
// delete.  An index that names no normal when asked for gives none.  Setting
// any slot of such a container first gives it copies of its own of the
// normals it refers to (setting a view it handed out sets that copy); a copy
// of it is deep, with normals of its own, as for any container.  A
// container that refers to normals by its vertices' ids keeps doing so only
// inside its triangle.
class HPS_HOST_API hpsPolyPropertyContainer {
public:
    hpsPolyPropertyContainer() = default;
    hpsPolyPropertyContainer(const hpsPolyPropertyContainer& other); // deep copy
    hpsPolyPropertyContainer& operator=(const hpsPolyPropertyContainer&) = delete;
    hpsPolyPropertyContainer(hpsPolyPropertyContainer&& other) noexcept;
    ~hpsPolyPropertyContainer();

    void setPropertyV1(hpsPolyProperty* p) { set(0, p); }
    void setPropertyV2(hpsPolyProperty* p) { set(1, p); }
    void setPropertyV3(hpsPolyProperty* p) { set(2, p); }
    void setPropertyPoly(hpsPolyProperty* p) { set(3, p); }

    // The property of kind `kindId` in that slot, or null.
    hpsPolyProperty* getPropertyV1(int kindId) const { return get(0, kindId); }
    hpsPolyProperty* getPropertyV2(int kindId) const { return get(1, kindId); }
    hpsPolyProperty* getPropertyV3(int kindId) const { return get(2, kindId); }
    hpsPolyProperty* getPropertyPoly(int kindId) const { return get(3, kindId); }

private:
    friend class hpsTriPolyMesh;
    void set(int slot, hpsPolyProperty* p);
    hpsPolyProperty* get(int slot, int kindId) const;
    // The table entry a container that refers to its mesh's normals has in
    // `slot`, or null.
    hpsPolyProperty* view(int slot) const;
    // Refers to normals of table `table`: `kind` and the indices as
    // described in the host's NormalTables.h.  Throws std::bad_alloc,
    // leaving the container as it was.
    void referToNormals(std::uint32_t kind, std::uint32_t table, const std::uint32_t (&index)[3]);
    // The same reference as `other`'s (which refers to a table) into table
    // `table`; std::bad_alloc leaves this container empty.
    void referLike(const hpsPolyPropertyContainer& other, std::uint32_t table);
    // Gives a container that refers to normals copies of its own of them;
    // `p`, about to be set, becomes the copy when it is one of the views.
    // Should memory run out, `p` is deleted unless it is a view.
    void ownViews(hpsPolyProperty*& p);
    // Lets go of the slot array or record held, leaving the container empty.
    void release();
    // The number of an array of four slots (three corners, then the whole
    // triangle), taken on the first set: most triangles carry no property,
    // and this keeps a bare triangle small.  0 while every slot is empty.
    std::uint32_t slots_ = 0;
};

class HPS_HOST_API hpsVertex : public hpsPoint {
public:
    hpsVertex(const hpsPoint& p, int id) : hpsPoint(p), id_(id) {}
    int getId() const { return id_; }

private:
    friend class hpsTriPolyMesh;
    int id_;
    // Scratch of the mesh's grid build (the vertex's cell), kept in what
    // would otherwise be padding.
    mutable std::uint32_t gridCell_ = 0;
};

class HPS_HOST_API hpsTriPoly {
public:
    hpsTriPoly(hpsVertex* v1, hpsVertex* v2, hpsVertex* v3, int id)
        : v_{v1, v2, v3}, id_(id) {}

    // Corner 0, 1 or 2.
    hpsVertex* getVertex(int corner) const { return v_[corner]; }
    int getId() const { return id_; }
    hpsPolyPropertyContainer& getPropertyContainer() { return properties_; }
    const hpsPolyPropertyContainer& getPropertyContainer() const { return properties_; }

private:
    friend class hpsTriPolyMesh;
    friend class hpsPolyPropertyContainer; // finds its triangle's vertices
    hpsVertex* v_[3];
    int id_;
    hpsPolyPropertyContainer properties_;
};

// Vertices and triangles in creation order.  Elements never move once
// created, so pointers to them stay valid for the mesh's life.
class HPS_HOST_API hpsTriPolyMesh {
public:
    // Passed as an id, asks the mesh to choose: 0, 1, 2 ... in creation order
    // (a vertex's creation index, or the next free id above it when an
    // explicit id already took that one).  A triangle's automatic id is its
    // creation index; explicit triangle ids are kept as given.
    static constexpr int kAutoId = 2147483647;

    hpsTriPolyMesh();
    hpsTriPolyMesh(const hpsTriPolyMesh& other); // deep copy, properties included
    hpsTriPolyMesh& operator=(const hpsTriPolyMesh&) = delete;
    ~hpsTriPolyMesh();

    // Null when an explicit id is already taken.  Like every call here that
    // allocates, these throw std::bad_alloc when memory runs out.
    hpsVertex* createVertex(hpsPoint point, int id);
    // Null when a vertex id names no vertex (negative ids included).
    hpsTriPoly* createTriPoly(int v1, int v2, int v3, int id);
    // Reserve room for what is known to come (optional); std::bad_alloc
    // when even that room is not there.
    void reserve(std::size_t vertices, std::size_t triangles);
    // Empties the mesh: vertices (automatic ids start again at 0),
    // triangles, normal table and grid; the crease angle stays.  Pointers
    // into the mesh are no longer valid.  std::bad_alloc leaves it as it was.
    void clear();

    int getNumVertices() const;
    int getNumTriPolys() const;
    hpsVertex* getVertex(int index) const;   // in creation order, or null
    hpsTriPoly* getTriPoly(int index) const; // in creation order, or null
    hpsVertex* findVertex(int id) const;     // by id, or null

    // The normal table: normals kept once each and known by index, to
    // which triangles' property containers may refer instead of holding
    // normal objects of their own (see hpsPolyPropertyContainer).  Adding
    // returns the new normal's index (0, 1, 2 ...), or -1 when the table is
    // full; it throws std::bad_alloc when memory runs out.
    int addNormal(const hpsVector& normal);
    void reserveNormals(std::size_t normals);
    // Empties the table; triangles that refer to it find no normals until
    // new ones are added.  Pointers to its entries are no longer valid.
    void clearNormals();
    int getNumNormals() const;
    // Entry `index` of the table (a view owned by the mesh), or null.
    const hpsNormalPolyProperty* getNormal(int index) const;

    // Make the property container of `t`, a triangle of this mesh, refer to
    // the normal table, in place of what it held before: the corners to the
    // normals n1, n2 and n3 (the face none), the face to normal n (the
    // corners none), or each corner to the normal whose index is the id of
    // its vertex (which costs the triangle nothing).  A negative index, or
    // one beyond the table when a getter asks, names no normal.  These throw
    // std::bad_alloc, the container left as it was.
    void setCornerNormals(hpsTriPoly* t, int n1, int n2, int n3);
    void setFaceNormal(hpsTriPoly* t, int n);
    void setCornerNormalsByVertex(hpsTriPoly* t);

    void setCreaseAngle(double a) { creaseAngle_ = a; }
    double getCreaseAngle() const { return creaseAngle_; }

    // Builds what touch queries need: the bounds of the mesh and a grid of
    // triangle indices over them, one entry per triangle (linear in the
    // triangles and vertices).  Should memory run out it throws
    // std::bad_alloc, the mesh left without a grid (queries then scan).
    void initSpatialPartition();
    // Asks for the grid without building it: the first query (trianglesNear)
    // builds it, so that a mesh that is read and written, never touched,
    // costs neither the time nor the memory.  Never throws; should memory
    // run out in that build, the mesh stays without a grid and queries scan.
    void deferSpatialPartition();
    // True when the mesh has its grid, or has one asked for that the next
    // query builds; false again once a triangle is added, or once a
    // deferred build has run out of memory.
    bool hasSpatialPartition() const;
    // Axis-aligned bounds of the vertices used by triangles; false when empty.
    bool getBounds(hpsPoint& lo, hpsPoint& hi) const;
    // Indices, ascending, of the triangles whose bounding boxes meet the box
    // [lo, hi]; the grid narrows the search once it is built (and is
    // dropped again when a triangle is added).
    std::vector<int> trianglesNear(const hpsPoint& lo, const hpsPoint& hi) const;

private:
    struct Storage;
    std::unique_ptr<Storage> s_;
    double creaseAngle_ = 0.0;
};

class HPS_HOST_API hpsTriPolyMeshHaptic : public hpsShape {
public:
    static int hpsTriPolyMeshHapticClassTypeId;

    // Takes ownership of `mesh` (a new empty mesh when null).
    explicit hpsTriPolyMeshHaptic(hpsTriPolyMesh* mesh);
    hpsTriPolyMeshHaptic(const hpsTriPolyMeshHaptic& other); // deep copy
    ~hpsTriPolyMeshHaptic() override;

    int getTypeId() const override;
    hpsNode* Clone() const override;

    hpsTriPolyMesh* getMesh() const { return mesh_; }

private:
    hpsTriPolyMesh* mesh_;
};

// A plain polygon mesh: a vertex array and an array of triangles given by
// vertex indices.  The reader never makes one; the writer knows it.
class HPS_HOST_API hpsPolyMesh : public hpsShape {
public:
    static int hpsPolyMeshClassTypeId;

    struct Polygon {
        int v[3];
    };

    hpsPolyMesh();
    int getTypeId() const override;
    hpsNode* Clone() const override;

    std::vector<hpsPoint> vertices;
    std::vector<Polygon> polygons;

    int getNumVertices() const { return static_cast<int>(vertices.size()); }
    int getNumPolygons() const { return static_cast<int>(polygons.size()); }
};
