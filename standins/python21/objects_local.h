// Private to the Python stand-in: the layouts behind PyObject.
#pragma once

#include "Python.h"

#include <string>
#include <vector>

namespace py21 {

struct IntObject
{
    PyObject base;
    long value;
};

struct FloatObject
{
    PyObject base;
    double value;
};

struct StringObject
{
    PyObject base;
    std::string text;
};

struct TupleObject
{
    PyObject base;
    std::vector<PyObject*> items;  // each holds a reference
};

struct DictObject
{
    PyObject base;
    std::vector<std::pair<std::string, PyObject*>> entries;  // values hold a reference
};

struct ModuleObject
{
    PyObject base;
    std::string name;
    PyObject* dict;
};

struct CFunctionObject
{
    PyObject base;
    PyMethodDef* def;
    PyObject* self;  // may be NULL
};

template <typename T>
T* As(PyObject* op)
{
    return reinterpret_cast<T*>(op);
}

// Makes a fresh object of `type` with one reference.
template <typename T>
T* NewObject(PyTypeObject* type)
{
    T* object = new T();
    object->base.ob_refcnt = 1;
    object->base.ob_type = type;
    return object;
}

// Sets a TypeError with a formatted message; returns NULL.
PyObject* RaiseType(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace py21
