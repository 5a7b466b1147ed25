/*
 * libKelvacad.so, the DXF converter library of Korvantile Velastro 6 for Linux: the interface for
 * programs that embed it, in C. This header stands beside the library and needs nothing else.
 *
 * The library reads ASCII DXF drawings and paints them into 32-bit pixel pictures. Its one export,
 * GetObject, hands out a drawing (KvDxf); the drawing hands out its layers, blocks, block references
 * (inserts), attribute definitions and attributes. Every object is a pointer to a table of functions
 * (Vtbl), each taking the object itself first:
 *
 *     KvDxf* dxf = 0;
 *     if (GetObject(&KV_CLASS_DXF, &KV_IID_DXF, (void**)&dxf) == KV_S_OK) {
 *         dxf->Vtbl->SetStringAllocator(dxf, CopyText);
 *         if (dxf->Vtbl->LoadFromFile(dxf, "plan.dxf") == 0) { ... dxf->Vtbl->Paint(dxf, ...); }
 *         dxf->Vtbl->Release(dxf);
 *         dxf->Vtbl->Release(dxf);
 *     }
 *
 * A drawing from GetObject carries two references: release it twice. Children are owned by their
 * drawing: their AddRef and Release do nothing, and they stay valid until the drawing's next
 * LoadFromFile or its end.
 *
 * Texts come back through the string-copy procedure the host sets (SetStringAllocator): the
 * library calls it with its text (the text's length in the 32-bit word before its first character,
 * a zero byte after it; a null pointer for an empty text) and the host's destination, which the
 * library hands on untouched. Without a procedure, text getters do nothing.
 *
 * Threads: a drawing and its children are used from one thread at a time. Different drawings may be
 * used from different threads at once, each from its own: the text engine they share takes turns.
 * GetObject may be called from any thread.
 *
 * Load error codes (LoadFromFile): 0 done; 1 file missing; 2 cannot be opened or empty; 3 out of
 * memory; 4 parse error (GetParseLine names the line); 8 no text style; 9 malformed MTEXT;
 * 10 another failure; 15 VERTEX or ATTRIB outside a sequence; 16 POLYLINE or INSERT with attributes
 * inside a sequence; 17 ATTRIB without its definition; 18 INSERT of an unknown block; 19 the file
 * ends early (cut short: in a group code without its value, or inside a section).
 */
#ifndef KELVACAD_H
#define KELVACAD_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KvGuid {
    uint32_t Data1;
    uint16_t Data2, Data3;
    uint8_t Data4[8];
} KvGuid;

typedef int32_t KvResult;
#define KV_S_OK ((KvResult)0)
#define KV_E_FAIL ((KvResult)0x80004005u)
#define KV_E_NOINTERFACE ((KvResult)0x80004002u)
#define KV_E_INVALIDARG ((KvResult)0x80070057u)

/* The class of the drawing and the interface ids (the values, then the constants). */
#define KV_GUID_CLASS_DXF {0x1E18E001, 0xAB7F, 0x4825, {0x93, 0x33, 0x17, 0xFD, 0xC4, 0x8F, 0x73, 0xC4}}
#define KV_GUID_UNKNOWN {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}
#define KV_GUID_DXF {0x4C10622E, 0xEBE4, 0x4A00, {0xA9, 0x93, 0xD4, 0xC1, 0xD5, 0x04, 0x85, 0x33}}
#define KV_GUID_DXF_CHILD {0xD4F00ADB, 0xB5F2, 0x442B, {0xAB, 0x70, 0xCB, 0x98, 0x82, 0x5A, 0x7B, 0x01}}
#define KV_GUID_DXF_LAYER {0x67133189, 0x13A6, 0x4EF3, {0x8C, 0x41, 0x2F, 0x6C, 0x9F, 0x44, 0xD0, 0xD4}}
#define KV_GUID_DXF_BLOCK {0xCB035632, 0xF821, 0x4F2F, {0x94, 0x2E, 0x95, 0xC6, 0x35, 0x7F, 0x0A, 0xD8}}
#define KV_GUID_DXF_ATTDEF {0x3E329E8C, 0xCB59, 0x4E08, {0xB0, 0xC2, 0xB7, 0xEF, 0xD8, 0x77, 0x81, 0xF7}}
#define KV_GUID_DXF_INSERT {0x79C59348, 0x9989, 0x42B7, {0x8F, 0xA5, 0x1D, 0x2C, 0x94, 0xFD, 0x46, 0x54}}
#define KV_GUID_DXF_ATTRIB {0x12773111, 0x58B6, 0x41CE, {0x80, 0x3C, 0x04, 0xD0, 0x0F, 0x15, 0x88, 0xEF}}
static const KvGuid KV_CLASS_DXF = KV_GUID_CLASS_DXF;
static const KvGuid KV_IID_UNKNOWN = KV_GUID_UNKNOWN;
static const KvGuid KV_IID_DXF = KV_GUID_DXF;
static const KvGuid KV_IID_DXF_CHILD = KV_GUID_DXF_CHILD;
static const KvGuid KV_IID_DXF_LAYER = KV_GUID_DXF_LAYER;
static const KvGuid KV_IID_DXF_BLOCK = KV_GUID_DXF_BLOCK;
static const KvGuid KV_IID_DXF_ATTDEF = KV_GUID_DXF_ATTDEF;
static const KvGuid KV_IID_DXF_INSERT = KV_GUID_DXF_INSERT;
static const KvGuid KV_IID_DXF_ATTRIB = KV_GUID_DXF_ATTRIB;

/* A text variable of the host: the library only hands it to the string-copy procedure. */
typedef struct KvHostText KvHostText;
typedef void (*KvStringAllocator)(const char* source, KvHostText* destination);
typedef void (*KvProgressProc)(int32_t position, int32_t total);

typedef struct KvPoint3 {
    float X, Y, Z;
} KvPoint3;

/* A handle: at most 16 characters and a zero byte. */
typedef struct KvHandleBuffer {
    char Text[20];
} KvHandleBuffer;

/* A picture of Width x Height pixels, Stride pixels a row, rows top to bottom. Paint writes each
 * pixel as 0xFFRRGGBB (alpha 0xFF, then red, green, blue); a mask picture gets 0xFF000000 where the
 * drawing drew and 0xFFFFFFFF elsewhere. */
typedef struct KvCanvas {
    int32_t Width, Height, Stride;
    uint32_t* Pixels;
} KvCanvas;

/* Paint modes (bits). */
#define KV_PAINT_TRANSPARENT 1    /* paint through a mask: only what the drawing draws is written */
#define KV_PAINT_SWAP_BLACK_WHITE 2 /* colours 0 and 7 swapped, for a white ground */

/* The header record: 15 texts (zero-terminated, owned by the drawing, valid until its next load),
 * then the values of the header variables from byte offset 60 of the record on: $EXTMAX x, y, z
 * at offsets 484, 488, 492 and $EXTMIN at 496, 500, 504 (floats), $INSUNITS at 308 (int32); the
 * value at record offset N stands at Values[N - 60]. */
typedef struct KvHeaderInfo {
    const char* Texts[15];
    uint8_t Values[556];
} KvHeaderInfo;

typedef struct KvDxf KvDxf;
typedef struct KvDxfChild KvDxfChild;
typedef struct KvDxfLayer KvDxfLayer;
typedef struct KvDxfBlock KvDxfBlock;
typedef struct KvDxfAttdef KvDxfAttdef;
typedef struct KvDxfAttrib KvDxfAttrib;
typedef struct KvDxfInsert KvDxfInsert;

/* The operations every object begins with; Self is the object. */
#define KV_UNKNOWN_OPERATIONS(Self)                                                         \
    KvResult (*QueryInterface)(Self * self, const KvGuid* iid, void** object);             \
    uint32_t (*AddRef)(Self * self);                                                         \
    uint32_t (*Release)(Self * self);                                                        \
    void (*SetStringAllocator)(Self * self, KvStringAllocator allocator);

/* Extents and bounds corners, which every child has. */
#define KV_CHILD_OPERATIONS(Self)                                                           \
    KV_UNKNOWN_OPERATIONS(Self)                                                              \
    float (*GetWidth)(Self * self);                                                          \
    float (*GetHeight)(Self * self);                                                         \
    float (*GetDepth)(Self * self);                                                          \
    void (*GetMaxPoint)(Self * self, KvPoint3 * point);                                      \
    void (*GetMinPoint)(Self * self, KvPoint3 * point);

typedef struct KvDxfChildVtbl {
    KV_CHILD_OPERATIONS(KvDxfChild)
} KvDxfChildVtbl;
struct KvDxfChild {
    const KvDxfChildVtbl* Vtbl;
};

typedef struct KvDxfLayerVtbl {
    KV_CHILD_OPERATIONS(KvDxfLayer)
    bool (*IsVisible)(KvDxfLayer* self);
    bool (*IsFrozen)(KvDxfLayer* self);
    bool (*IsLocked)(KvDxfLayer* self);
    int32_t (*GetFlags)(KvDxfLayer* self);
    int32_t (*GetColor)(KvDxfLayer* self); /* the colour number; negative: the layer is off */
    void (*GetName)(KvDxfLayer* self, KvHostText* text);
    void (*GetHandle)(KvDxfLayer* self, KvHandleBuffer* handle);
} KvDxfLayerVtbl;
struct KvDxfLayer {
    const KvDxfLayerVtbl* Vtbl;
};

typedef struct KvDxfBlockVtbl {
    KV_CHILD_OPERATIONS(KvDxfBlock)
    void (*GetName)(KvDxfBlock* self, KvHostText* text);
    void (*GetHandle)(KvDxfBlock* self, KvHandleBuffer* handle);
    int32_t (*GetFlags)(KvDxfBlock* self);
    void (*GetBaseCoord)(KvDxfBlock* self, KvPoint3* point);
    void (*GetDescription)(KvDxfBlock* self, KvHostText* text);
    /* The inserts that reference the block; null outside 0 .. GetInsertCount - 1. */
    void (*GetInsert)(KvDxfBlock* self, int32_t index, KvDxfInsert** insert);
    int32_t (*GetInsertCount)(KvDxfBlock* self);
} KvDxfBlockVtbl;
struct KvDxfBlock {
    const KvDxfBlockVtbl* Vtbl;
};

typedef struct KvDxfAttdefVtbl {
    KV_CHILD_OPERATIONS(KvDxfAttdef)
    void (*GetTag)(KvDxfAttdef* self, KvHostText* text);
    void (*GetDefaultValue)(KvDxfAttdef* self, KvHostText* text);
    void (*GetPrompt)(KvDxfAttdef* self, KvHostText* text);
    bool (*IsConstant)(KvDxfAttdef* self);
    bool (*IsVisible)(KvDxfAttdef* self);
} KvDxfAttdefVtbl;
struct KvDxfAttdef {
    const KvDxfAttdefVtbl* Vtbl;
};

typedef struct KvDxfAttribVtbl {
    KV_CHILD_OPERATIONS(KvDxfAttrib)
    void (*GetValue)(KvDxfAttrib* self, KvHostText* text);
    void (*GetAttdef)(KvDxfAttrib* self, KvDxfAttdef** attdef);
} KvDxfAttribVtbl;
struct KvDxfAttrib {
    const KvDxfAttribVtbl* Vtbl;
};

typedef struct KvDxfInsertVtbl {
    KV_CHILD_OPERATIONS(KvDxfInsert)
    void (*GetHandle)(KvDxfInsert* self, KvHandleBuffer* handle);
    void (*GetPosition)(KvDxfInsert* self, KvPoint3* point);
    int32_t (*GetRotation)(KvDxfInsert* self); /* whole degrees */
    void (*GetScale)(KvDxfInsert* self, KvPoint3* point);
    int32_t (*GetColumnCount)(KvDxfInsert* self);
    int32_t (*GetRowCount)(KvDxfInsert* self);
    float (*GetColumnSpacing)(KvDxfInsert* self);
    float (*GetRowSpacing)(KvDxfInsert* self);
    void (*GetBlock)(KvDxfInsert* self, KvDxfBlock** block);
    void (*GetBlockName)(KvDxfInsert* self, KvHostText* text);
    int32_t (*GetAttribCount)(KvDxfInsert* self);
    void (*GetAttrib)(KvDxfInsert* self, int32_t index, KvDxfAttrib** attrib);
    void (*GetLayer)(KvDxfInsert* self, KvDxfLayer** layer);
} KvDxfInsertVtbl;
struct KvDxfInsert {
    const KvDxfInsertVtbl* Vtbl;
};

typedef struct KvDxfVtbl {
    KV_UNKNOWN_OPERATIONS(KvDxf)
    int32_t (*GetParseLine)(KvDxf* self);
    void (*GetHeaderInfo)(KvDxf* self, KvHeaderInfo* header);
    void (*GetFileName)(KvDxf* self, KvHostText* text);
    void (*GetLayer)(KvDxf* self, int32_t index, KvDxfLayer** layer); /* null outside the count */
    int32_t (*GetLayerCount)(KvDxf* self);
    void (*GetBlock)(KvDxf* self, int32_t index, KvDxfBlock** block); /* null outside the count */
    int32_t (*GetBlockCount)(KvDxf* self);
    /* The view window: square, its top-left corner the drawing's. */
    float (*GetViewWidth)(KvDxf* self);
    float (*GetViewHeight)(KvDxf* self);
    float (*GetViewDepth)(KvDxf* self);
    uint8_t (*GetInsUnits)(KvDxf* self); /* the $INSUNITS code, 0 = unitless */
    void (*SetProgressProc)(KvDxf* self, KvProgressProc progress);
    int32_t (*LoadFromFile)(KvDxf* self, const char* fileName); /* an error code, 0 = done */
    void (*ZoomExtents)(KvDxf* self);
    /* Paints the view window into a bitmap of BitmapWidth x BitmapHeight pixels (zoom 1: the window
     * fills it), shifted by the offsets, and copies CopyWidth x CopyHeight of it to (DestX, DestY) of
     * Target (and Mask, or null); Background is the palette index of the ground. 0 or an error code. */
    int32_t (*Paint)(KvDxf* self, KvCanvas* target, KvCanvas* mask, int32_t xOffset, int32_t yOffset,
                     int32_t bitmapWidth, int32_t bitmapHeight, float zoom, int32_t destX, int32_t destY,
                     int32_t copyWidth, int32_t copyHeight, uint8_t background, uint8_t mode);
    /* The warning of the last load (how many entities were left out because the layer they name
     * is not in the drawing), through the string-copy procedure; an empty text when none. */
    void (*GetLoadWarning)(KvDxf* self, KvHostText* text);
} KvDxfVtbl;
struct KvDxf {
    const KvDxfVtbl* Vtbl;
};

/* The library's only export: a new drawing for the class KV_CLASS_DXF and the interface KV_IID_DXF
 * (KV_S_OK, two references), else null and KV_E_INVALIDARG. */
KvResult GetObject(const KvGuid* classId, const KvGuid* interfaceId, void** object);

#ifdef __cplusplus
}
#endif

#endif /* KELVACAD_H */
