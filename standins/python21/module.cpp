// Dictionaries, modules, built-in functions, calls and the error state of
// the Python stand-in.
#include "Python.h"

#include "objects_local.h"

#include <stdio.h>

using namespace py21;

namespace {

// The keys are plain strings that go with the vector, but each value holds a counted reference,
// which has to be given back before the vector is deleted.
void DictDealloc(PyObject* op)
{
    for (auto& entry : As<DictObject>(op)->entries)
        Py_DECREF(entry.second);
    delete As<DictObject>(op);
}

// The module owns the single reference to its dictionary that NewModule left in it. Dropping it
// releases the functions stored there, unless someone else still holds them.
void ModuleDealloc(PyObject* op)
{
    Py_DECREF(As<ModuleObject>(op)->dict);
    delete As<ModuleObject>(op);
}

// self is optional, hence the null-tolerant decrement. def is not released, because it points into
// the method table that was passed to Py_InitModule4.
void CFunctionDealloc(PyObject* op)
{
    Py_XDECREF(As<CFunctionObject>(op)->self);
    delete As<CFunctionObject>(op);
}

// These objects are static, so they must never reach StringDealloc, which would delete them. Their
// starting count of 1 belongs to nobody, and balanced increments and decrements therefore never
// bring it to zero.
StringObject TypeErrorName = {{1, &PyString_Type}, "TypeError"};
StringObject ValueErrorName = {{1, &PyString_Type}, "ValueError"};
StringObject OverflowErrorName = {{1, &PyString_Type}, "OverflowError"};
StringObject SystemErrorName = {{1, &PyString_Type}, "SystemError"};
StringObject AttributeErrorName = {{1, &PyString_Type}, "AttributeError"};

// The one pending exception: its type and its message (both referenced).
struct ErrorState
{
    PyObject* type = nullptr;
    PyObject* value = nullptr;
};

// There is one state for the whole process, not one per thread. It is built on first use.
ErrorState& Error()
{
    static ErrorState state;
    return state;
}

// The registry of modules by name; the registry holds one reference each.
PyObject* Modules()
{
    // Created on the first call and never released, so a registered module stays alive until its
    // name is bound to another one.
    static PyObject* modules = PyDict_New();
    return modules;
}

// Returns a module with one reference, which the caller must drop once the registry has taken its
// own.
PyObject* NewModule(const char* name)
{
    ModuleObject* m = NewObject<ModuleObject>(&PyModule_Type);
    m->name = name;
    m->dict = PyDict_New();
    PyObject* nameObject = PyString_FromString(name);
    PyDict_SetItemString(m->dict, "__name__", nameObject);
    // The dictionary has counted its own reference, so the one from creation is given back here.
    Py_DECREF(nameObject);
    return &m->base;
}

// Keeps the def pointer without copying the entry, so the method table must outlive every function
// object made from it.
PyObject* NewCFunction(PyMethodDef* def, PyObject* self)
{
    CFunctionObject* f = NewObject<CFunctionObject>(&PyCFunction_Type);
    f->def = def;
    f->self = self;
    Py_XINCREF(self);
    return &f->base;
}

}  // namespace

PyTypeObject PyDict_Type = {{1, nullptr}, "dictionary", DictDealloc};
PyTypeObject PyModule_Type = {{1, nullptr}, "module", ModuleDealloc};
PyTypeObject PyCFunction_Type = {{1, nullptr}, "builtin_function_or_method", CFunctionDealloc};

PyObject* PyExc_TypeError = &TypeErrorName.base;
PyObject* PyExc_ValueError = &ValueErrorName.base;
PyObject* PyExc_OverflowError = &OverflowErrorName.base;
PyObject* PyExc_SystemError = &SystemErrorName.base;
PyObject* PyExc_AttributeError = &AttributeErrorName.base;

PyObject* PyDict_New(void) { return &NewObject<DictObject>(&PyDict_Type)->base; }

// Stores value under key with a reference of its own; the caller keeps its reference. An existing
// key has its value replaced, so keys stay unique. Returns 0, or -1 with SystemError set.
int PyDict_SetItemString(PyObject* dict, const char* key, PyObject* value)
{
    if (!dict || dict->ob_type != &PyDict_Type || !key || !value) {
        PyErr_SetString(PyExc_SystemError, "bad dictionary, key or value");
        return -1;
    }
    // Counted before the old value is released: storing the same object again with a count of 1
    // goes 1, 2, 1, where the other order would destroy it.
    Py_INCREF(value);
    for (auto& entry : As<DictObject>(dict)->entries) {
        if (entry.first == key) {
            Py_DECREF(entry.second);
            entry.second = value;
            return 0;
        }
    }
    As<DictObject>(dict)->entries.emplace_back(key, value);
    return 0;
}

// Returns a borrowed reference. A missing key and a bad argument both give null, and neither sets
// an error.
PyObject* PyDict_GetItemString(PyObject* dict, const char* key)
{
    if (!dict || dict->ob_type != &PyDict_Type || !key)
        return nullptr;
    for (auto& entry : As<DictObject>(dict)->entries) {
        if (entry.first == key)
            return entry.second;
    }
    return nullptr;
}

PyObject* PyImport_AddModule(const char* name)
{
    PyObject* module = PyDict_GetItemString(Modules(), name);
    if (module)
        return module;
    module = NewModule(name);
    PyDict_SetItemString(Modules(), name, module);
    // The registry's reference keeps the module alive, so the pointer returned is borrowed on this
    // path just as on the lookup path above.
    Py_DECREF(module);
    return module;
}

// Builds a new module even if the name is already registered, and the registry then drops the
// earlier one. The module returned is borrowed from the registry.
PyObject* Py_InitModule4(const char* name, PyMethodDef* methods, const char* doc, PyObject* self, int apiver)
{
    if (!name || !*name) {
        PyErr_SetString(PyExc_SystemError, "module without a name");
        return nullptr;
    }
    // A version mismatch is only reported on stderr; the module is still built.
    if (apiver != PYTHON_API_VERSION)
        fprintf(stderr, "python21: module %s built for API version %d, this runtime offers %d\n", name, apiver,
                PYTHON_API_VERSION);
    PyObject* module = NewModule(name);
    PyDict_SetItemString(Modules(), name, module);
    Py_DECREF(module);
    PyObject* dict = As<ModuleObject>(module)->dict;
    // The table ends at the first entry whose ml_name is null. A null table gives a module without
    // functions.
    for (PyMethodDef* def = methods; def && def->ml_name; ++def) {
        PyObject* function = NewCFunction(def, self);
        PyDict_SetItemString(dict, def->ml_name, function);
        Py_DECREF(function);
    }
    PyObject* docObject = doc ? PyString_FromString(doc) : Py_None;
    // The string is a new reference but Py_None is not, so one is added here to balance the
    // decrement below on both paths.
    if (!doc)
        Py_INCREF(Py_None);
    PyDict_SetItemString(dict, "__doc__", docObject);
    Py_DECREF(docObject);
    return module;
}

PyObject* PyModule_GetDict(PyObject* module)
{
    if (!module || module->ob_type != &PyModule_Type) {
        PyErr_SetString(PyExc_SystemError, "not a module");
        return nullptr;
    }
    return As<ModuleObject>(module)->dict;
}

// Calls a built-in function and enforces the error protocol: a null result comes with an error
// set, and a non-null result comes with none. The error state is not cleared first, so an error
// already pending on entry turns a successful call into a failure. The caller owns the result.
PyObject* PyObject_CallObject(PyObject* callable, PyObject* args)
{
    if (!callable || !PyCFunction_Check(callable))
        return RaiseType("object is not callable");
    if (args && !PyTuple_Check(args))
        return RaiseType("argument list must be a tuple");
    CFunctionObject* f = As<CFunctionObject>(callable);
    if (!(f->def->ml_flags & METH_VARARGS)) {
        PyErr_SetString(PyExc_SystemError, "only METH_VARARGS functions can be called");
        return nullptr;
    }
    PyObject* tuple = args ? args : PyTuple_New(0);  // released after the call when made here
    PyObject* result = f->def->ml_meth(f->self, tuple);
    if (!args)
        Py_DECREF(tuple);
    if (!result && !PyErr_Occurred())
        PyErr_SetString(PyExc_SystemError, "error return without exception set");
    // A result together with a pending error is contradictory. The result is released and the
    // pending error is replaced by a SystemError.
    if (result && PyErr_Occurred()) {
        Py_DECREF(result);
        PyErr_SetString(PyExc_SystemError, "result returned with an exception set");
        return nullptr;
    }
    return result;
}

// Replaces any pending error. A null type becomes SystemError and a null message becomes empty
// text.
void PyErr_SetString(PyObject* type, const char* message)
{
    PyErr_Clear();
    ErrorState& e = Error();
    e.type = type ? type : PyExc_SystemError;
    Py_INCREF(e.type);
    e.value = PyString_FromString(message ? message : "");
}

// Returns a borrowed type, or null when nothing is pending.
PyObject* PyErr_Occurred(void) { return Error().type; }

void PyErr_Clear(void)
{
    ErrorState& e = Error();
    Py_XDECREF(e.type);
    Py_XDECREF(e.value);
    e.type = nullptr;
    e.value = nullptr;
}

// Moves both references to the caller, so no count changes. The state is emptied without a
// decrement, and the caller must release what it receives. All three pointers must be valid; with
// no error pending they receive null.
void PyErr_Fetch(PyObject** type, PyObject** value, PyObject** traceback)
{
    ErrorState& e = Error();
    *type = e.type;
    *value = e.value;
    *traceback = nullptr;
    e.type = nullptr;
    e.value = nullptr;
}
