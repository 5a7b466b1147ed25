/*
 * Korvantile Velastro 6 for Linux: the interface between the program and user libraries.
 *
 * A user library is a shared object (.so) that a model loads by file name with LoadLibrary, or the
 * fixed library kqUserDll.so beside the program that the built-in External calls. The program calls
 * the entry points below by their names; every call hands the library the program's call-in entry
 * (a KqCallInDispatch), through which the library may, while its call lasts, call any built-in by its
 * id, hand over a block of numbers that scripts read with gData, or run a script text.
 *
 * Integers and pointers are passed at their natural 64-bit Linux sizes; the calling convention is the
 * platform's ordinary one. The names of the built-in ids (KQFUNC_...) are in the generated header
 * kq_funcs.h (kq_funcs.inc for Pascal), which the build writes next to the program's include folder.
 */
#ifndef KQ_CALLIN_H
#define KQ_CALLIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The call-in entry: CallInDispatch(First, Second, Third), routed by First.
 *
 *  First == KQ_CALLIN_SET_PARAMS: Second points to Third 8-byte doubles, copied in order into the
 *      call-in data from entry 1 on (scripts read entry n with gData(n), n = 1..65535). Returns 0.
 *  First <= KQ_CALLIN_LAST_FUNCTION: calls the built-in with id First; Second is the number of
 *      parameters, Third points to that many KqCallInParam records. Returns a pointer (as an integer)
 *      to the result, or 0 when the call was refused (an id outside 1..1289, a parameter count the
 *      built-in does not take, a parameter of unknown type) or failed.
 *  Otherwise First is a pointer to a zero-terminated script text, which is run; Second and Third are
 *      ignored. Returns a pointer to the result.
 *
 * A result is the script's text, or when that is empty its number written as text ("2.5"), followed
 * by one extra zero character and the terminating zero; at most 1004 bytes in all, a longer text being
 * cut. It stays valid until the next call-in; copy it to keep it. When a call-in fails with a script
 * error, further call-ins of the same library call return 0 at once, and the error is reported for the
 * built-in that called the library once the library has returned. */
typedef intptr_t (*KqCallInDispatch)(intptr_t first, intptr_t second, intptr_t third);

#define KQ_CALLIN_SET_PARAMS 0x00FF00FF
#define KQ_CALLIN_LAST_FUNCTION 1289
#define KQ_CALLIN_MAX_PARAMS 255
#define KQ_CALLIN_RESULT_SIZE 1004

/* Parameter types of a call-in call. */
#define KQ_PARAM_TEXT 1   /* Data points to zero-terminated characters (UTF-8) */
#define KQ_PARAM_NUMBER 2 /* Data points to one double */

typedef struct KqCallInParam {
    int32_t Type;
    const void* Data;
} KqCallInParam;

/* Entry points a library may export (with default visibility). The memory the program passes stays
 * valid only for the duration of the call. */

/* Of kqUserDll.so, called by External(id, text): Text is 0 for an empty text. Returns zero-terminated
 * characters that the library owns; the program copies them at once (0 counts as an empty text). */
typedef const char* (*KqExternalEntry)(int32_t id, const char* text, KqCallInDispatch callback);
#define KQ_EXTERNAL_ENTRY_NAME "External"

/* Called by CallLibrary(library, n, c, numbers..., texts...). */
typedef double (*KqUserFunction)(KqCallInDispatch callback, int32_t numberCount, const double* numbers,
                                 int32_t textCount, const char* const* texts);
/* Called by UseLibrary(library, function, 0, values...); Values is 0 when Count is 0. */
typedef double (*KqUserFunctionD)(int32_t functionNo, KqCallInDispatch callback, const double* values,
                                  int32_t count);
/* Called by UseLibrary(library, function, 1, texts...); Values is 0 when Count is 0. */
typedef double (*KqUserFunctionS)(int32_t functionNo, KqCallInDispatch callback, const char* const* values,
                                  int32_t count);

#define KQ_USER_FUNCTION_NAME "UserFunction"
#define KQ_USER_FUNCTION_D_NAME "UserFunctionD"
#define KQ_USER_FUNCTION_S_NAME "UserFunctionS"

/* Marks an entry point for export when the library is built with hidden visibility. */
#define KQ_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
}
#endif

#endif /* KQ_CALLIN_H */
