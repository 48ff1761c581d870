/* hpsVRML40: read VRML 2.0 (VRML97) files into a HAPTOS scene graph, and
 * write such a scene graph back out as VRML 2.0 text.
 *
 *   #include <hpsVRML.h>          // link hpsVRML40 and HAPTOS40
 *
 *   hpsSeparator* scene = hpsReadVRMLFile("world.wrl");
 *   for (int i = 0; i < hpsVRMLGetNumErrors(); ++i) { ... }
 *   hpsVRMLError e = hpsVRMLPopEarliestError();   // kind, line, message
 *   hpsWriteBogusVRMLFile("copy.wrl", scene);
 *   delete scene;                                 // frees the whole scene
 *
 * Reading
 *   hpsReadVRMLFile(path) returns a new root separator that the caller owns,
 *   or null when the file cannot be opened or holds a syntax error.  Every
 *   problem met while reading becomes a record in one process-wide error list,
 *   emptied at the start of each read.  hpsReadVRMLFile(nullptr) releases the
 *   reader's internal state and empties the list.
 *
 *   Transform, Group and Collision become hpsSeparator nodes; Box, Sphere,
 *   Cone and Cylinder become hpsCube, hpsSphere, hpsCone and hpsCylinder;
 *   IndexedFaceSet becomes an hpsTriPolyMeshHaptic (triangles only); the title
 *   of a WorldInfo names the root.  Every other VRML97 node is parsed and
 *   passed over; PROTO, EXTERNPROTO, ROUTE, Script and PointSet are skipped.
 *
 * Threads
 *   All state is process-wide.  Every function declared here (reader,
 *   writer, error list and mesh origin list) takes one process-wide lock for
 *   its whole call, so calls from several threads run one after another: a
 *   read on one thread and a write or an error-list call on another never
 *   interleave.  There is still one error list per process, emptied by every
 *   read, whichever thread reads.
 *   Nothing here throws.
 */
#ifndef HPS_VRML_H
#define HPS_VRML_H

#include <hpsHAPTOS.h>

#define HPS_VRML_API __attribute__((visibility("default")))

/* Error kinds; the name of each value is what hpsVRMLGetErrorTypeName gives. */
enum hpsVRMLErrorType {
    hps_VET_None = 0, /* never recorded: the kind of a default record */
    hps_VET_NoFile = 1,
    hps_VET_CannotAddNullNode = 2,
    hps_VET_CurrentNodeIsNull = 3,
    hps_VET_RootNodeIsNull = 4,
    hps_VET_CouldNotFindNodeByName = 5, /* reserved */
    hps_VET_CouldNotFindParentNode = 6,
    hps_VET_AttemptToPushNullNode = 7,
    hps_VET_FieldConversionFailure = 8,
    hps_VET_NonUniformScaleOnNonLeaf = 9,
    hps_VET_ScaleOrientationNotSupported = 10,
    hps_VET_UnknownNodeType = 11,
    hps_VET_UnknownFieldType = 12,
    hps_VET_SyntaxError = 13,
    hps_VET_InvalidHeader = 14
};

/* One problem met while reading.  Copies own a private copy of the message. */
class HPS_VRML_API hpsVRMLError {
public:
    hpsVRMLError();
    hpsVRMLError(const hpsVRMLError& other);
    hpsVRMLError& operator=(const hpsVRMLError& other);
    ~hpsVRMLError();

    const char* GetMSG() const;        /* null for a default record */
    int GetLine() const;               /* input line, -1 where none applies */
    hpsVRMLErrorType GetError() const; /* the kind */

protected:
    /* The library fills in its records through these. */
    void SetMSG(const char* message);
    void SetError(hpsVRMLErrorType kind);
    void SetLine(int line);

private:
    char* message_;
    int line_;
    hpsVRMLErrorType kind_;
};

/* Reads a VRML 2.0 file; see above. */
HPS_VRML_API hpsSeparator* hpsReadVRMLFile(const char* path);

/* Extended reading: or'ed bits of hpsVRMLReadOption for
 * hpsReadVRMLFileWithOptions.  Each bit reads more of VRML97 than the
 * default read does; 0 reads exactly as hpsReadVRMLFile.  Bits this library
 * does not know are ignored.  hps_VRO_SingleThread reads nothing more: a
 * plain file's long number lists (over about 1 MB) are converted on up to
 * min(cores, 8) threads, or as many as the environment variable
 * HPS_VRML_THREADS allows (1: none), and this bit keeps them on the reading
 * thread; the scene, records and console lines are the same either way. */
enum hpsVRMLReadOption {
    hps_VRO_Default = 0, /* the default read */
    /* PROTO and EXTERNPROTO: each instance is read as the first node of its
     * prototype's body, with the instance's field values (or the defaults)
     * put in for IS.  DEF names inside a body are each instance's own (they
     * get a suffix of '~' and a number).  EXTERNPROTO urls name local files
     * only, relative to the file that holds them (file: too, gzip too);
     * nothing is fetched over a network.  When no url can be read, each
     * instance builds nothing and one hps_VET_NoFile record names the
     * prototype and the urls tried.  Instances nested deeper than 64 end the
     * read as a syntax error; expanded text counts against the same cost
     * limit as USE copies, beyond which the read ends as "out of memory". */
    hps_VRO_Protos = 1u << 0,
    hps_VRO_Polygons = 1u << 1, /* faces of four or more corners become triangles */
    hps_VRO_Grids = 1u << 2,    /* ElevationGrid and Extrusion become triangle meshes */
    hps_VRO_Inline = 1u << 3,   /* Inline reads the local file its url names */
    hps_VRO_SingleThread = 1u << 4, /* number lists are converted on the reading thread only */
    /* A Transform's non-uniform scale and scaleOrientation are kept exactly:
     * what a separator cannot hold (it scales uniformly only) is baked into
     * the geometry beneath, and such a Transform gives no record. */
    hps_VRO_ExactTransforms = 1u << 5,
    hps_VRO_Choices = 1u << 6, /* a Switch builds only its chosen child, a LOD only its first level */
    hps_VRO_Ccw = 1u << 7,     /* an IndexedFaceSet with ccw FALSE is wound the other way */
    /* Reads nothing more: the read's output budget (below) is 16 times as
     * large, for trusted files that need more than it gives. */
    hps_VRO_LargeBudget = 1u << 8
};
/* Every extended bit at once is the or of them all (what the tool's -x
 * turns on), hps_VRO_SingleThread and hps_VRO_LargeBudget aside.
 *
 * Inline: the first url entry that names a readable local file, relative to
 * the directory of the file holding the Inline (or "file:"), is read with
 * the same options, and its top-level nodes hang under a separator, in the
 * Inline's place, that takes the Inline's DEF name.  Other schemes (http:,
 * ftp: ...) are never fetched.  No such file, a file that inlines itself
 * (directly or through others) and files nested more than 16 deep each give
 * an hps_VET_NoFile record naming the url, and the read goes on; the records
 * of an inlined file carry its lines, and their messages begin with its
 * path.  A USE of a DEF'd Inline, or of a group holding one, holds a copy of
 * what the Inline read (the file is read once), within the USE copy limit.
 *
 * The files Inline and EXTERNPROTO read: only regular files are opened
 * (never a device, FIFO or directory, which give the "not found" record), and
 * only those whose first line is the VRML 2.0 header (after an optional
 * UTF-8 byte order mark; gzip files inflated first).  Any other file is
 * refused with one hps_VET_NoFile record that names the url and quotes
 * nothing the file holds.  Each EXTERNPROTO file is read once per read, and
 * all of them together within 256 MB (inflated); past that an EXTERNPROTO
 * is not found, its record saying the budget is spent.
 *
 * Choices: a Switch builds choice[whichChoice], nothing for -1 (the default)
 * or an index out of range; a LOD its first level.  A DEF inside a child not
 * built still names its node for later USEs; such a child leaves no mesh
 * origin record, and an Inline inside it is not read.
 *
 * Budget: what a read may make of its input is bounded, like the
 * amplification limits of XML parsers.  Each of three counts has a budget
 * of a floor plus a factor times the bytes (on disk) of the files the read
 * has opened so far, each counted once: the file itself, its inlined files
 * and its EXTERNPROTO files.
 *   mesh triangles built (USE copies aside)   2^22 + 4 per byte
 *   bytes of text PROTO instances copy in     2^26 + 16 per byte
 *   bytes of inlined files, at every read     2^26 + 16 per byte
 * An ElevationGrid or an Extrusion is checked before it is made.  Past a
 * budget the read ends as running out of memory does: it returns null,
 * with one hps_VET_SyntaxError record "<node>: past the read's budget of
 * <figure> triangles" (or "bytes of prototype text", "inlined bytes").
 * hps_VRO_LargeBudget multiplies every figure by 16; it is no part of the
 * extended bits, which stay safe for any file. */

/* hpsReadVRMLFile with `options`: the same error list, the same null on a
 * syntax error, the same release on a null path. */
HPS_VRML_API hpsSeparator* hpsReadVRMLFileWithOptions(const char* path, unsigned options);

/* Confines the files that Inline and EXTERNPROTO urls name to the tree of
 * `directory`: a file is read only when its path, every symbolic link
 * resolved, lies inside the directory's, resolved when this is called.  A
 * file outside gives one hps_VET_NoFile record naming the url, and is never
 * opened.  The file given to the read itself is not confined.  Null (the
 * initial state) confines nothing.  Process-wide, for every read that
 * follows, under the same lock as every call.  Returns 1, or 0 when
 * `directory` is no directory; then no file lies inside, so none is read. */
HPS_VRML_API int hpsVRMLSetFileRoot(const char* directory);

/* Where the triangles of each mesh came from: one record per
 * hpsTriPolyMeshHaptic that the latest read built, in the order the meshes
 * were finished.  Like the error list it is process-wide, emptied at the
 * start of every read (and by hpsReadVRMLFile(nullptr)), and every call takes
 * the same lock.  A read that returns null leaves it empty.
 *
 * A USE copy of a mesh, or of a group holding meshes, is a host object of its
 * own: each copied mesh gets its own record, with the counts of the mesh it
 * copies.  `shape` points into the scene the read returned and is valid while
 * that scene holds it; the list never dereferences or frees it.  For every
 * record, triangleFaces + polygons + grids + primitives is the mesh's
 * triangle count. */
struct hpsVRMLMeshOrigin {
    const hpsTriPolyMeshHaptic* shape; /* null in the record of an index out of range */
    int triangleFaces; /* of IndexedFaceSet faces of three corners: the default read's kind */
    int polygons;      /* cut from faces of four or more corners (hps_VRO_Polygons) */
    int grids;         /* of an ElevationGrid or an Extrusion (hps_VRO_Grids) */
    int inlineDepth;   /* 0: the file read; 1: a file one of its Inlines names; 2 ... */
    /* of a Box, Cone, Cylinder or Sphere that a non-uniform scale distorts
     * (hps_VRO_ExactTransforms) */
    int primitives;
    /* The faces of the mesh's text that the read left out, as the console
     * warnings count them.  0 in a USE copy's record: they were counted once,
     * in the record of the mesh it copies. */
    int nonTriangleFaces;   /* not of three corners (with hps_VRO_Polygons: of one or two) */
    int outOfRangeFaces;    /* made fewer triangles than their own: an index names no point */
    int degenerateFaces;    /* of four or more corners, left with fewer than three distinct ones (hps_VRO_Polygons) */
    int droppedNormalFaces; /* normalIndex faces not paired with a face (not of one or three entries) */
};
HPS_VRML_API int hpsVRMLGetNumMeshOrigins();
/* The record at `index`, 0 first; all zeros when there is none. */
HPS_VRML_API hpsVRMLMeshOrigin hpsVRMLGetMeshOrigin(int index);

/* The USE names of the latest read that named no node (those that print
 * "did not find node name"), each once, in the order first met; inlined
 * files' and expanded prototypes' too.  Process-wide like the mesh origin
 * list, emptied at the start of every read, and every call takes the same
 * lock; a read that returns null keeps what it met.  A name is valid until
 * the next read begins. */
HPS_VRML_API int hpsVRMLGetNumMissingNames();
/* The name at `index`, 0 first; null when there is none. */
HPS_VRML_API const char* hpsVRMLGetMissingName(int index);

/* Writes the children of `root` as a VRML 2.0 file.  1 on success, 0 when the
 * file cannot be opened or written.  `root` may be null (header only). */
HPS_VRML_API int hpsWriteBogusVRMLFile(const char* path, hpsSeparator* root);

/* The error list. */
HPS_VRML_API void hpsVRMLClearErrors();
HPS_VRML_API int hpsVRMLGetNumErrors();
HPS_VRML_API hpsVRMLError hpsVRMLGetError();         /* earliest */
HPS_VRML_API hpsVRMLError hpsVRMLGetEarliestError();
HPS_VRML_API hpsVRMLError hpsVRMLGetLatestError();
HPS_VRML_API hpsVRMLError hpsVRMLPopEarliestError();
HPS_VRML_API hpsVRMLError hpsVRMLPopLatestError();
/* Writes "HAPTOS VRML2 Parser Errors:" and one "Kind:message on line N" line
 * per record, then empties the list.  Returns 0, leaving the list unchanged,
 * when the file cannot be opened, written or closed. */
HPS_VRML_API int hpsVRMLWriteErrorsToFile(const char* path);
/* "hps_VET_SyntaxError" and so on; "UnknownError" outside 1..14. */
HPS_VRML_API const char* hpsVRMLGetErrorTypeName(hpsVRMLErrorType kind);

#endif
