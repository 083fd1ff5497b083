// Argument parsing and result building for the formats the stand-in offers.
#include "Python.h"

#include "objects_local.h"

#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <string.h>

#include <string>

using namespace py21;

namespace {

// A format string taken apart once, before any argument is touched, so that count checks and
// messages need not scan it again.
struct ParseFormat
{
    std::string codes;     // one character per argument
    size_t required = 0;   // arguments before "|"
    std::string function;  // from ":name", for messages
    bool valid = true;
};

// "s|i:play" gives codes "si", required 1 and function "play". A ":" or ";" ends the scan, so
// letters after it are not taken as codes. An unknown character marks the format invalid, which
// PyArg_ParseTuple checks before using the rest.
ParseFormat ReadParseFormat(const char* format)
{
    ParseFormat f;
    bool optional = false;
    for (const char* p = format; *p; ++p) {
        if (*p == ':') {
            f.function = p + 1;
            break;
        }
        if (*p == ';')
            break;
        if (*p == '|') {
            optional = true;
        } else if (strchr("ilfds", *p)) {
            f.codes += *p;
            if (!optional)
                f.required = f.codes.size();
        } else {
            f.valid = false;
        }
    }
    if (!optional)
        f.required = f.codes.size();
    return f;
}

std::string Who(const ParseFormat& f) { return f.function.empty() ? "function" : f.function + "()"; }

// For "i|i", no arguments gives "at least 1 argument (0 given)" and three give "at most 2
// arguments (3 given)". Without optional arguments both limits agree and the wording is "exactly".
bool CheckCount(const ParseFormat& f, size_t given)
{
    size_t most = f.codes.size();
    if (given >= f.required && given <= most)
        return true;
    const char* how = f.required == most ? "exactly" : given < f.required ? "at least" : "at most";
    size_t count = given < f.required ? f.required : most;
    RaiseType("%s takes %s %u argument%s (%u given)", Who(f).c_str(), how, unsigned(count), count == 1 ? "" : "s",
              unsigned(given));
    return false;
}

const char* Expected(char code)
{
    switch (code) {
    case 'i':
    case 'l': return "an integer";
    case 'f':
    case 'd': return "a float";
    default: return "a string";
    }
}

// The integer of an int, or of a float truncated toward zero as the
// runtime's int() does; a float outside long's range raises OverflowError.
bool IntegerValue(PyObject* item, long* out)
{
    if (PyInt_Check(item)) {
        *out = As<IntObject>(item)->value;
        return true;
    }
    double x = trunc(PyFloat_AsDouble(item));
    // The test is written as a negated range so that NaN, for which both comparisons are false, is
    // refused too. Truncation comes first: with a 32-bit long, 2147483647.9 becomes 2147483647 and
    // still fits.
    if (!(x >= double(LONG_MIN) && x <= double(LONG_MAX))) {
        PyErr_SetString(PyExc_OverflowError, "float too large to convert");
        return false;
    }
    *out = long(x);
    return true;
}

// Converts one argument into the caller's variable; false with TypeError
// (OverflowError for a float too large for an integer argument).
bool Store(const ParseFormat& f, size_t index, PyObject* item, va_list* args)
{
    // CheckCount has already made sure that there is a code for this index.
    char code = f.codes[index];
    // Integer and float codes both take either kind of number; the conversion follows the code,
    // not the object.
    bool numberOk = PyInt_Check(item) || PyFloat_Check(item);
    bool ok = (code == 'i' || code == 'l') ? numberOk : (code == 'f' || code == 'd') ? numberOk : PyString_Check(item);
    // The caller receives a plain C string, which would appear to end at the first null byte, so
    // such text is refused rather than shortened.
    if (ok && code == 's' && As<StringObject>(item)->text.find('\0') != std::string::npos) {
        RaiseType("%s argument %u must be a string without null bytes", Who(f).c_str(), unsigned(index + 1));
        return false;
    }
    if (!ok) {
        RaiseType("%s argument %u must be %s, not %s", Who(f).c_str(), unsigned(index + 1), Expected(code),
                  item->ob_type->tp_name);
        return false;
    }
    // Converting before the switch means that a failed conversion leaves the caller's variable
    // unwritten.
    long integer = 0;
    if ((code == 'i' || code == 'l') && !IntegerValue(item, &integer))
        return false;
    // The list is passed by pointer so that each va_arg here moves the caller's list on to the
    // next variable. The type read must match the code exactly, or this and later arguments would
    // be misread.
    switch (code) {
    case 'i': *va_arg(*args, int*) = int(integer); break;
    case 'l': *va_arg(*args, long*) = integer; break;
    case 'f': *va_arg(*args, float*) = float(PyFloat_AsDouble(item)); break;
    case 'd': *va_arg(*args, double*) = PyFloat_AsDouble(item); break;
    // The pointer leads into the string object's own text and no reference is taken, so it is
    // usable only while that object lives.
    default: *va_arg(*args, const char**) = As<StringObject>(item)->text.c_str(); break;
    }
    return true;
}

// Returns a new reference, or null with an exception set. A float passed through "..." arrives as
// a double, so 'f' and 'd' read the same type.
PyObject* BuildOne(char code, va_list* args)
{
    switch (code) {
    case 'i': return PyInt_FromLong(va_arg(*args, int));
    case 'l': return PyInt_FromLong(va_arg(*args, long));
    case 'f':
    case 'd': return PyFloat_FromDouble(va_arg(*args, double));
    case 's': {
        const char* text = va_arg(*args, const char*);
        // A null pointer becomes None, with its own reference because the caller will release the
        // result like any other.
        if (text)
            return PyString_FromString(text);
        Py_INCREF(Py_None);
        return Py_None;
    }
    default: PyErr_SetString(PyExc_SystemError, "bad format character in Py_BuildValue"); return nullptr;
    }
}

}  // namespace

// Format, tuple and count are checked before the variable arguments are opened. Conversion then
// runs left to right and stops at the first failure, so variables before the failing one have
// already been overwritten.
int PyArg_ParseTuple(PyObject* args, const char* format, ...)
{
    ParseFormat f = ReadParseFormat(format ? format : "");
    if (!f.valid) {
        PyErr_SetString(PyExc_SystemError, "bad format character in PyArg_ParseTuple");
        return 0;
    }
    if (!args || !PyTuple_Check(args)) {
        PyErr_SetString(PyExc_SystemError, "arguments are not a tuple");
        return 0;
    }
    const std::vector<PyObject*>& items = As<TupleObject>(args)->items;
    if (!CheckCount(f, items.size()))
        return 0;
    va_list list;
    va_start(list, format);
    bool ok = true;
    // The loop runs over the arguments given, not over the codes, so variables for omitted
    // optional arguments keep the values the caller put there.
    for (size_t i = 0; ok && i < items.size(); ++i)
        ok = Store(f, i, items[i], &list);
    va_end(list);
    return ok ? 1 : 0;
}

// "i" gives a bare integer, "(i)" a tuple of one, "ii" a tuple of two even without parentheses,
// "()" an empty tuple and an empty or null format None.
PyObject* Py_BuildValue(const char* format, ...)
{
    std::string codes;
    for (const char* p = format ? format : ""; *p; ++p) {
        if (!strchr("() ,\t", *p))
            codes += *p;
    }
    bool tuple = format && strchr(format, '(') != nullptr;
    if (codes.empty() && !tuple) {
        Py_INCREF(Py_None);
        return Py_None;
    }
    va_list list;
    va_start(list, format);
    std::vector<PyObject*> built;
    for (char code : codes) {
        PyObject* item = BuildOne(code, &list);
        // Stopping early leaves fewer items than codes, and the size comparison below uses that as
        // its sign of failure.
        if (!item)
            break;
        built.push_back(item);
    }
    va_end(list);
    if (built.size() != codes.size()) {
        // The items built before the failure are still owned here and must be released; the
        // exception set by the failing item stays pending.
        for (PyObject* item : built)
            Py_DECREF(item);
        return nullptr;
    }
    if (built.size() == 1 && !tuple)
        return built[0];
    PyObject* result = PyTuple_New(built.size());
    // PyTuple_SetItem takes over each reference, so the items must not be released afterwards.
    for (size_t i = 0; i < built.size(); ++i)
        PyTuple_SetItem(result, i, built[i]);
    return result;
}
