// Object types of the Python stand-in: None, int, float, string, tuple and
// their deallocation.
#include "Python.h"

#include "objects_local.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

using namespace py21;

namespace {

void IntDealloc(PyObject* op) { delete As<IntObject>(op); }
void FloatDealloc(PyObject* op) { delete As<FloatObject>(op); }
// Deleting through the full type runs the destructor of the text; the base alone does not know
// about it.
void StringDealloc(PyObject* op) { delete As<StringObject>(op); }

void TupleDealloc(PyObject* op)
{
    // A slot can be null, because PyTuple_SetItem stores whatever item it is given.
    for (PyObject* item : As<TupleObject>(op)->items)
        Py_XDECREF(item);
    delete As<TupleObject>(op);
}

// None is never released: its count starts at one that nobody owns.
void NoneDealloc(PyObject*) {}

PyTypeObject NoneType = {{1, nullptr}, "NoneType", NoneDealloc};

}  // namespace

PyTypeObject PyInt_Type = {{1, nullptr}, "int", IntDealloc};
PyTypeObject PyFloat_Type = {{1, nullptr}, "float", FloatDealloc};
PyTypeObject PyString_Type = {{1, nullptr}, "string", StringDealloc};
PyTypeObject PyTuple_Type = {{1, nullptr}, "tuple", TupleDealloc};
PyObject _Py_NoneStruct = {1, &NoneType};

// The null result lets a function that returns an object write the failure as one return
// statement. Messages longer than 255 characters are cut.
PyObject* py21::RaiseType(const char* format, ...)
{
    char message[256];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    PyErr_SetString(PyExc_TypeError, message);
    return nullptr;
}

void _Py_Dealloc(PyObject* op) { op->ob_type->tp_dealloc(op); }

PyObject* PyInt_FromLong(long value)
{
    IntObject* o = NewObject<IntObject>(&PyInt_Type);
    o->value = value;
    return &o->base;
}

// A return of -1 is also a valid value, so only PyErr_Occurred tells it from a failure. Floats are
// not converted.
long PyInt_AsLong(PyObject* op)
{
    if (!op || !PyInt_Check(op)) {
        RaiseType("an integer is required");
        return -1;
    }
    return As<IntObject>(op)->value;
}

PyObject* PyFloat_FromDouble(double value)
{
    FloatObject* o = NewObject<FloatObject>(&PyFloat_Type);
    o->value = value;
    return &o->base;
}

// Accepts an int as well and widens it. As with PyInt_AsLong, the error value -1.0 can also be a
// real result.
double PyFloat_AsDouble(PyObject* op)
{
    if (op && PyFloat_Check(op))
        return As<FloatObject>(op)->value;
    if (op && PyInt_Check(op))
        return double(As<IntObject>(op)->value);
    RaiseType("a float is required");
    return -1.0;
}

// Copies size bytes, embedded zeros included. With null bytes it makes a string of size zero
// bytes.
PyObject* PyString_FromStringAndSize(const char* bytes, size_t size)
{
    StringObject* o = NewObject<StringObject>(&PyString_Type);
    if (bytes)
        o->text.assign(bytes, size);
    else
        o->text.assign(size, '\0');
    return &o->base;
}

PyObject* PyString_FromString(const char* text) { return PyString_FromStringAndSize(text, text ? strlen(text) : 0); }

// The pointer belongs to the string object and is valid only while that object lives.
const char* PyString_AsString(PyObject* op)
{
    if (!op || !PyString_Check(op)) {
        RaiseType("expected a string");
        return nullptr;
    }
    return As<StringObject>(op)->text.c_str();
}

// Counts embedded zero bytes too. A result of 0 is either an empty string or a failure with
// TypeError set.
size_t PyString_Size(PyObject* op)
{
    if (!op || !PyString_Check(op)) {
        RaiseType("expected a string");
        return 0;
    }
    return As<StringObject>(op)->text.size();
}

PyObject* PyTuple_New(size_t size)
{
    TupleObject* o = NewObject<TupleObject>(&PyTuple_Type);
    o->items.assign(size, nullptr);
    // Each slot starts as a counted None, so a tuple that is only partly filled can still be read,
    // printed and released.
    for (PyObject*& item : o->items) {
        item = Py_None;
        Py_INCREF(Py_None);
    }
    return &o->base;
}

// Takes over the caller's reference to item in every case, so the caller must not release it
// afterwards, not even on failure.
int PyTuple_SetItem(PyObject* tuple, size_t index, PyObject* item)
{
    if (!tuple || !PyTuple_Check(tuple) || index >= As<TupleObject>(tuple)->items.size()) {
        // The reference was handed over, so it is dropped here; otherwise a failed call would leak
        // the item.
        Py_XDECREF(item);
        PyErr_SetString(PyExc_SystemError, "bad tuple or tuple index");
        return -1;
    }
    PyObject*& slot = As<TupleObject>(tuple)->items[index];
    // Releases the None from PyTuple_New or whatever an earlier call stored. The new item is not
    // counted again, since its reference moves into the slot.
    Py_XDECREF(slot);
    slot = item;
    return 0;
}

// Returns a borrowed reference. A caller that keeps the item beyond the tuple's life must add its
// own.
PyObject* PyTuple_GetItem(PyObject* tuple, size_t index)
{
    if (!tuple || !PyTuple_Check(tuple) || index >= As<TupleObject>(tuple)->items.size()) {
        PyErr_SetString(PyExc_SystemError, "bad tuple or tuple index");
        return nullptr;
    }
    return As<TupleObject>(tuple)->items[index];
}

// Unlike the item functions, this sets no error for something that is not a tuple.
size_t PyTuple_Size(PyObject* tuple)
{
    if (!tuple || !PyTuple_Check(tuple))
        return 0;
    return As<TupleObject>(tuple)->items.size();
}

// Returns a new reference in every branch, so callers release the result in the same way whatever
// the type. A null op is written as None.
PyObject* PyObject_Str(PyObject* op)
{
    char buffer[64];
    if (!op || op == Py_None)
        return PyString_FromString("None");
    if (PyInt_Check(op)) {
        snprintf(buffer, sizeof(buffer), "%ld", As<IntObject>(op)->value);
        return PyString_FromString(buffer);
    }
    if (PyFloat_Check(op)) {
        snprintf(buffer, sizeof(buffer), "%.12g", As<FloatObject>(op)->value);
        std::string text = buffer;
        // Keeps a whole float distinguishable from an int: 3.0 prints as 3 and becomes 3.0. Text
        // with a point or an exponent, such as 1e+20, is left alone, and the letters n and i keep
        // inf and nan unchanged.
        if (text.find_first_of(".eni") == std::string::npos)
            text += ".0";
        return PyString_FromString(text.c_str());
    }
    if (PyString_Check(op)) {
        // A string is its own text, so the same object is handed out with one more reference.
        Py_INCREF(op);
        return op;
    }
    if (PyTuple_Check(op)) {
        std::string text = "(";
        const std::vector<PyObject*>& items = As<TupleObject>(op)->items;
        for (size_t i = 0; i < items.size(); ++i) {
            // Recursion handles nested tuples. Strings inside a tuple appear without quotes.
            PyObject* part = PyObject_Str(items[i]);
            text += (i ? ", " : "") + As<StringObject>(part)->text;
            Py_DECREF(part);
        }
        // A single item gets a trailing comma, as in (5,), while an empty tuple gives ().
        text += items.size() == 1 ? ",)" : ")";
        return PyString_FromString(text.c_str());
    }
    snprintf(buffer, sizeof(buffer), "<%s object>", op->ob_type->tp_name);
    return PyString_FromString(buffer);
}
