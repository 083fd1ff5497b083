// The stand-in for the Python 2.1 C API that extension modules build on,
// as the DLL python21.dll.
//
// Offered: reference-counted objects (None, integers, floats, strings,
// tuples, dictionaries, modules and built-in functions), the method table of
// an extension module (PyMethodDef, METH_VARARGS, Py_InitModule4,
// PyModule_GetDict), argument parsing and result building for the formats
// "i", "l", "f", "d", "s" (with "|" for optional arguments and ":name" for
// the function's name in messages), calling a built-in function, and the
// error state (one pending exception, an exception being a string object
// naming its type; the host calls from one thread).
//
// Ownership follows Python: functions marked "new" return a reference the
// caller must Py_DECREF; "borrowed" ones must not be released;
// PyTuple_SetItem steals the item's reference. Failures return NULL or -1
// with an exception set.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef PYTHON21_BUILD
#define PyAPI_FUNC(type) __declspec(dllexport) type
#define PyAPI_DATA(type) extern __declspec(dllexport) type
#else
#define PyAPI_FUNC(type) __declspec(dllimport) type
#define PyAPI_DATA(type) extern __declspec(dllimport) type
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define PYTHON_API_VERSION 1010

typedef struct _typeobject PyTypeObject;

typedef struct _object
{
    intptr_t ob_refcnt;
    PyTypeObject* ob_type;
} PyObject;

typedef void (*destructor)(PyObject*);

struct _typeobject
{
    PyObject ob_base;
    const char* tp_name;
    destructor tp_dealloc;
};

// Releases an object whose count reached zero; use Py_DECREF.
PyAPI_FUNC(void) _Py_Dealloc(PyObject* op);

#define Py_INCREF(op) ((void)(((PyObject*)(op))->ob_refcnt++))
#define Py_DECREF(op)                        \
    do {                                     \
        PyObject* _py_tmp = (PyObject*)(op); \
        if (--_py_tmp->ob_refcnt == 0)       \
            _Py_Dealloc(_py_tmp);            \
    } while (0)
#define Py_XINCREF(op)     \
    do {                   \
        if (op)            \
            Py_INCREF(op); \
    } while (0)
#define Py_XDECREF(op)     \
    do {                   \
        if (op)            \
            Py_DECREF(op); \
    } while (0)

PyAPI_DATA(PyObject) _Py_NoneStruct;
#define Py_None (&_Py_NoneStruct)

PyAPI_DATA(PyTypeObject) PyInt_Type;
PyAPI_DATA(PyTypeObject) PyFloat_Type;
PyAPI_DATA(PyTypeObject) PyString_Type;
PyAPI_DATA(PyTypeObject) PyTuple_Type;
PyAPI_DATA(PyTypeObject) PyDict_Type;
PyAPI_DATA(PyTypeObject) PyModule_Type;
PyAPI_DATA(PyTypeObject) PyCFunction_Type;

#define PyInt_Check(op) (((PyObject*)(op))->ob_type == &PyInt_Type)
#define PyFloat_Check(op) (((PyObject*)(op))->ob_type == &PyFloat_Type)
#define PyString_Check(op) (((PyObject*)(op))->ob_type == &PyString_Type)
#define PyTuple_Check(op) (((PyObject*)(op))->ob_type == &PyTuple_Type)
#define PyCFunction_Check(op) (((PyObject*)(op))->ob_type == &PyCFunction_Type)

// Integers hold a C long (32 bits on Windows).
PyAPI_FUNC(PyObject*) PyInt_FromLong(long value);                                  // new
PyAPI_FUNC(long) PyInt_AsLong(PyObject* op);                                       // -1 + TypeError if not an int
PyAPI_FUNC(PyObject*) PyFloat_FromDouble(double value);                            // new
PyAPI_FUNC(double) PyFloat_AsDouble(PyObject* op);                                 // ints too; -1.0 + TypeError
PyAPI_FUNC(PyObject*) PyString_FromString(const char* text);                       // new
PyAPI_FUNC(PyObject*) PyString_FromStringAndSize(const char* bytes, size_t size);  // new
PyAPI_FUNC(const char*) PyString_AsString(PyObject* op);                           // NULL + TypeError if not a string
PyAPI_FUNC(size_t) PyString_Size(PyObject* op);

PyAPI_FUNC(PyObject*) PyTuple_New(size_t size);                                  // new, items None
PyAPI_FUNC(int) PyTuple_SetItem(PyObject* tuple, size_t index, PyObject* item);  // steals item
PyAPI_FUNC(PyObject*) PyTuple_GetItem(PyObject* tuple, size_t index);            // borrowed
PyAPI_FUNC(size_t) PyTuple_Size(PyObject* tuple);

PyAPI_FUNC(PyObject*) PyDict_New(void);  // new
PyAPI_FUNC(int) PyDict_SetItemString(PyObject* dict, const char* key, PyObject* value);
PyAPI_FUNC(PyObject*) PyDict_GetItemString(PyObject* dict, const char* key);  // borrowed, NULL if absent

// A string form of any object ("None", "12", "0.498039245605", the text of
// a string, "(1, 2)"); new.
PyAPI_FUNC(PyObject*) PyObject_Str(PyObject* op);

// Extension modules.
typedef PyObject* (*PyCFunction)(PyObject* self, PyObject* args);

typedef struct PyMethodDef
{
    const char* ml_name;  // NULL ends the table
    PyCFunction ml_meth;
    int ml_flags;
    const char* ml_doc;
} PyMethodDef;

#define METH_OLDARGS 0x0000
#define METH_VARARGS 0x0001

// Creates (or replaces) the module `name` in the module registry with one
// built-in function per table entry (each receiving `self`). A version
// other than PYTHON_API_VERSION is warned about on stderr. Borrowed.
PyAPI_FUNC(PyObject*)
    Py_InitModule4(const char* name, PyMethodDef* methods, const char* doc, PyObject* self, int apiver);
PyAPI_FUNC(PyObject*) PyModule_GetDict(PyObject* module);  // borrowed
// The registered module `name`, created empty when missing. Borrowed.
PyAPI_FUNC(PyObject*) PyImport_AddModule(const char* name);

// Calls a built-in function with a tuple of arguments (NULL: none). New,
// or NULL with the raised exception pending.
PyAPI_FUNC(PyObject*) PyObject_CallObject(PyObject* callable, PyObject* args);

PyAPI_FUNC(int) PyArg_ParseTuple(PyObject* args, const char* format, ...);
PyAPI_FUNC(PyObject*) Py_BuildValue(const char* format, ...);

// The error state.
PyAPI_DATA(PyObject*) PyExc_TypeError;
PyAPI_DATA(PyObject*) PyExc_ValueError;
PyAPI_DATA(PyObject*) PyExc_OverflowError;
PyAPI_DATA(PyObject*) PyExc_SystemError;
PyAPI_DATA(PyObject*) PyExc_AttributeError;

PyAPI_FUNC(void) PyErr_SetString(PyObject* type, const char* message);
PyAPI_FUNC(PyObject*) PyErr_Occurred(void);  // borrowed type or NULL
PyAPI_FUNC(void) PyErr_Clear(void);
// Takes the pending exception out of the error state (new references, or
// NULLs when none is pending).
PyAPI_FUNC(void) PyErr_Fetch(PyObject** type, PyObject** value, PyObject** traceback);

#ifdef __cplusplus
}
#endif
