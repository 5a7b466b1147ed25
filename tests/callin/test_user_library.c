/* A user library for the tests: it calls built-ins back by their ids through the call-in entry and
 * returns what they gave. Built as a C module against the call-in header and the generated id list. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "kq_callin.h"
#include "kq_funcs.h"

/* Calls built-in Id with Count parameters; its result text, or 0 when the call was refused. */
static const char* CallBuiltin(KqCallInDispatch callback, int id, int count, const KqCallInParam* params) {
    return (const char*)callback(id, count, (intptr_t)params);
}

static double Number(const char* text) { return text != 0 ? strtod(text, 0) : -1; }

/* The sum of Count numbers through "+" (which takes two or more). */
static double Sum(KqCallInDispatch callback, const double* numbers, int32_t count) {
    KqCallInParam params[KQ_CALLIN_MAX_PARAMS];
    int32_t k;
    if (count < 2) return count == 1 ? numbers[0] : 0;
    for (k = 0; k < count && k < KQ_CALLIN_MAX_PARAMS; ++k) {
        params[k].Type = KQ_PARAM_NUMBER;
        params[k].Data = &numbers[k];
    }
    return Number(CallBuiltin(callback, KQFUNC_OPERATOR_PLUS, k, params));
}

/* Joins the texts through Concat and reports the joined text through DispatchError. */
static void ReportJoined(KqCallInDispatch callback, const char* const* texts, int32_t count) {
    KqCallInParam params[KQ_CALLIN_MAX_PARAMS];
    KqCallInParam joined;
    int32_t k;
    for (k = 0; k < count && k < KQ_CALLIN_MAX_PARAMS; ++k) {
        params[k].Type = KQ_PARAM_TEXT;
        params[k].Data = texts[k];
    }
    joined.Type = KQ_PARAM_TEXT;
    joined.Data = CallBuiltin(callback, KQFUNC_CONCAT, k, params);
    CallBuiltin(callback, KQFUNC_DISPATCHERROR, 1, &joined);
}

/* 1: the text joined with "!" through Concat; 2: the result of the text run as script; 3: a call with a
 * parameter of unknown type; 4: hands over the call-in data 1.5, 2.5; 5: a call of function id 0. */
KQ_EXPORT const char* External(int32_t id, const char* text, KqCallInDispatch callback) {
    static char answer[KQ_CALLIN_RESULT_SIZE];
    KqCallInParam params[2] = {{KQ_PARAM_TEXT, text}, {KQ_PARAM_TEXT, "!"}};
    const double data[2] = {1.5, 2.5};
    const char* result = 0;
    switch (id) {
    case 1: result = CallBuiltin(callback, KQFUNC_CONCAT, 2, params); break;
    case 2: result = (const char*)callback((intptr_t)text, 0, 0); break;
    case 3: params[1].Type = 3; result = CallBuiltin(callback, KQFUNC_CONCAT, 2, params); break;
    case 4: callback(KQ_CALLIN_SET_PARAMS, (intptr_t)data, 2); result = "set"; break;
    case 5: result = CallBuiltin(callback, 0, 0, 0); break;
    default: return 0;
    }
    strncpy(answer, result != 0 ? result : "refused", sizeof answer - 1);
    return answer;
}

/* The sum of the numbers through "+"; the texts, when there are any, joined and reported. */
KQ_EXPORT double UserFunction(KqCallInDispatch callback, int32_t numberCount, const double* numbers,
                              int32_t textCount, const char* const* texts) {
    if (textCount > 0) ReportJoined(callback, texts, textCount);
    return Sum(callback, numbers, numberCount);
}

/* 0: the count, or -1 when the value array does not match it (none for 0 values); 1: the sum; 2: a call
 * with a parameter of unknown type, which fails. */
KQ_EXPORT double UserFunctionD(int32_t functionNo, KqCallInDispatch callback, const double* values,
                               int32_t count) {
    KqCallInParam wrong[2] = {{3, 0}, {3, 0}};
    if (functionNo == 1) return Sum(callback, values, count);
    if (functionNo == 2) return CallBuiltin(callback, KQFUNC_CONCAT, 2, wrong) != 0 ? 41 : 42;
    return (values == 0) == (count == 0) ? count : -1;
}

/* 0: the count, or -1 when the value array does not match it; 1: the texts joined and reported; 2: the
 * number of the first text run as script. */
KQ_EXPORT double UserFunctionS(int32_t functionNo, KqCallInDispatch callback, const char* const* values,
                               int32_t count) {
    if (functionNo == 1) ReportJoined(callback, values, count);
    if (functionNo == 2 && count > 0) return Number((const char*)callback((intptr_t)values[0], 0, 0));
    return (values == 0) == (count == 0) ? count : -1;
}
