/* A C program that embeds libKelvacad.so through the header installed beside it, kelvacad.h, and
 * nothing else: it loads a drawing, reads its layers, header and view, and paints it. Exits 0 when
 * every check holds; each failed check is printed. */
#include "kelvacad.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;

#define CHECK(condition)                                                         \
    do {                                                                         \
        if (!(condition)) {                                                      \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                          \
        }                                                                        \
    } while (0)

/* The host's text: a fixed buffer the string-copy procedure fills. */
struct KvHostText {
    char Text[64];
};

static void CopyText(const char* source, KvHostText* destination) {
    int32_t length = 0;
    destination->Text[0] = '\0';
    if (!source) return;
    memcpy(&length, source - sizeof length, sizeof length);
    if (length < 0 || (size_t)length >= sizeof destination->Text) return;
    memcpy(destination->Text, source, (size_t)length);
    destination->Text[length] = '\0';
}

static float HeaderReal(const KvHeaderInfo* header, size_t offset) {
    float value = 0;
    memcpy(&value, header->Values + offset - 60, sizeof value);
    return value;
}

/* A red line (layer WALLS, colour 1) across the middle of a 100 x 100 drawing. */
static const char* const kDrawing =
    "0\nSECTION\n2\nHEADER\n9\n$EXTMIN\n10\n0\n20\n0\n30\n0\n9\n$EXTMAX\n10\n100\n20\n100\n30\n0\n"
    "9\n$INSUNITS\n70\n6\n0\nENDSEC\n"
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nWALLS\n70\n0\n62\n1\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nWALLS\n10\n0\n20\n50\n11\n100\n21\n50\n0\nENDSEC\n0\nEOF\n";

int main(int argc, char** argv) {
    const char* file = argc > 1 ? argv[1] : "kelvacad_c_test.dxf";
    FILE* out = fopen(file, "wb");
    if (!out) return 2;
    fputs(kDrawing, out);
    fclose(out);

    void* object = (void*)1;
    CHECK(GetObject(&KV_CLASS_DXF, &KV_IID_DXF_LAYER, &object) == KV_E_INVALIDARG && object == NULL);
    KvDxf* dxf = NULL;
    CHECK(GetObject(&KV_CLASS_DXF, &KV_IID_DXF, (void**)&dxf) == KV_S_OK && dxf != NULL);
    if (!dxf) return 1;
    dxf->Vtbl->SetStringAllocator(dxf, CopyText);
    CHECK(dxf->Vtbl->LoadFromFile(dxf, file) == 0);
    CHECK(dxf->Vtbl->GetInsUnits(dxf) == 6);
    CHECK(dxf->Vtbl->GetViewWidth(dxf) == 100 && dxf->Vtbl->GetViewHeight(dxf) == 100);
    KvHostText warning = {"not asked"};
    dxf->Vtbl->GetLoadWarning(dxf, &warning);
    CHECK(warning.Text[0] == '\0'); /* every entity's layer is in the drawing */

    KvHeaderInfo header;
    dxf->Vtbl->GetHeaderInfo(dxf, &header);
    CHECK(HeaderReal(&header, 484) == 100 && HeaderReal(&header, 488) == 100 && HeaderReal(&header, 496) == 0);

    KvHostText name;
    int walls = 0;
    for (int32_t i = 0; i < dxf->Vtbl->GetLayerCount(dxf); ++i) {
        KvDxfLayer* layer = NULL;
        dxf->Vtbl->GetLayer(dxf, i, &layer);
        if (!layer) continue;
        layer->Vtbl->GetName(layer, &name);
        if (strcmp(name.Text, "WALLS") == 0) {
            ++walls;
            CHECK(layer->Vtbl->GetColor(layer) == 1);
            CHECK(layer->Vtbl->IsVisible(layer));
            KvPoint3 max;
            layer->Vtbl->GetMaxPoint(layer, &max);
            CHECK(max.X == 100 && max.Y == 50);
            KvDxfChild* child = NULL;
            CHECK(layer->Vtbl->QueryInterface(layer, &KV_IID_DXF_CHILD, (void**)&child) == KV_S_OK && child != NULL);
        }
    }
    CHECK(walls == 1);

    enum { kSide = 101 };
    uint32_t* pixels = calloc(kSide * kSide, sizeof *pixels);
    KvCanvas canvas = {kSide, kSide, kSide, pixels};
    CHECK(dxf->Vtbl->Paint(dxf, &canvas, NULL, 0, 0, kSide, kSide, 1.0f, 0, 0, kSide, kSide, 0, 0) == 0);
    /* 0xFFRRGGBB: the red line in the middle row, the black ground around it. */
    CHECK(pixels[50 * kSide + 50] == 0xFFFF0000u);
    CHECK(pixels[10 * kSide + 50] == 0xFF000000u);
    free(pixels);

    dxf->Vtbl->Release(dxf);
    CHECK(dxf->Vtbl->Release(dxf) == 0);
    remove(file);
    return failures == 0 ? 0 : 1;
}
