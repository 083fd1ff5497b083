// The Python 2.1 stand-in: argument parsing, result building, calls and
// reference counts.
#include "Python.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A tuple of (int, float, string) items given as text: "i:3", "f:0.5", "s:x".
PyObject* Args(std::initializer_list<const char*> items)
{
    // The caller owns the returned tuple and must release it; that one release covers the items
    // too.
    PyObject* tuple = PyTuple_New(items.size());
    size_t i = 0;
    for (const char* item : items) {
        // Skips the type letter and the colon, so "i:-3" leaves "-3". A first letter other than i
        // or f makes a string, which is how "s:1" gives the text "1" and not a number.
        std::string text = item + 2;
        PyObject* o = item[0] == 'i'   ? PyInt_FromLong(std::stol(text))
                      : item[0] == 'f' ? PyFloat_FromDouble(std::stod(text))
                                       : PyString_FromString(text.c_str());
        // PyTuple_SetItem takes over the reference to o, so o must not be released here as well.
        PyTuple_SetItem(tuple, i++, o);
    }
    return tuple;
}

// Fetches the pending exception as "Type: message", or "" when there is none. PyErr_Fetch also
// clears it, so a second call in a row gives "" and the next check starts without a leftover
// error.
std::string TakeError()
{
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    std::string text = type ? std::string(PyString_AsString(type)) + ": " + PyString_AsString(value) : "";
    Py_XDECREF(type);
    Py_XDECREF(value);
    return text;
}

std::string Str(PyObject* o)
{
    // PyObject_Str returns a new reference. The characters belong to that object, so they are
    // copied into text before it is released.
    PyObject* s = PyObject_Str(o);
    std::string text = PyString_AsString(s);
    Py_DECREF(s);
    return text;
}

}  // namespace

TEST(PythonArgs, ParsesTheFormatsTheModuleUses)
{
    long slot = 0, kind = 0, ms = 0;
    float volume = 0;
    const char* name = nullptr;
    PyObject* args = Args({"i:-3", "f:0.25"});
    ASSERT_TRUE(PyArg_ParseTuple(args, "lf", &slot, &volume));
    EXPECT_EQ(slot, -3);
    EXPECT_EQ(volume, 0.25f);
    Py_DECREF(args);
    // The integer 1 is given for an "f" argument on purpose: the parser converts it to 1.0f.
    args = Args({"s:data\\hit.wav", "i:1"});
    ASSERT_TRUE(PyArg_ParseTuple(args, "sf", &name, &volume));
    // "s" stores a pointer into the string object and copies nothing, so name has to be read
    // before args is released.
    EXPECT_STREQ(name, "data\\hit.wav");
    EXPECT_EQ(volume, 1.0f);
    Py_DECREF(args);
    args = Args({"i:1", "i:2", "i:3"});
    ASSERT_TRUE(PyArg_ParseTuple(args, "lll", &slot, &kind, &ms));
    EXPECT_EQ(slot + kind + ms, 6);
    Py_DECREF(args);
    // A float for an integer argument is truncated toward zero, as the
    // runtime's parser does.
    int truncated = 0;
    args = Args({"f:2.9", "f:-2.9"});
    // The format letters fix the pointer types: "i" writes an int and "l" a long. The compiler
    // does not check them against each other.
    ASSERT_TRUE(PyArg_ParseTuple(args, "il", &truncated, &slot));
    EXPECT_EQ(truncated, 2);
    EXPECT_EQ(slot, -2);
    Py_DECREF(args);
    args = Args({"i:5"});
    // The value 77 shows whether the parser writes here: an argument after "|" that is not given
    // must leave its variable alone. The ":play" part takes no argument; it only names the
    // function in error messages.
    long optional = 77;
    ASSERT_TRUE(PyArg_ParseTuple(args, "l|l:play", &slot, &optional));
    EXPECT_EQ(optional, 77);
    Py_DECREF(args);
    EXPECT_EQ(PyErr_Occurred(), nullptr);
}

TEST(PythonArgs, TuplesThatDoNotFitRaiseTypeError)
{
    // Each row owns the tuple built for it until the loop releases it. The 3e10 row overflows
    // because a 32-bit long ends at 2147483647.
    struct Case
    {
        const char* format;
        PyObject* args;
        const char* error;
    } cases[] = {
        {"", Args({"i:1"}), "TypeError: function takes exactly 0 arguments (1 given)"},
        {"l", Args({}), "TypeError: function takes exactly 1 argument (0 given)"},
        {"l:play", Args({"i:1", "i:2"}), "TypeError: play() takes exactly 1 argument (2 given)"},
        {"l|l", Args({}), "TypeError: function takes at least 1 argument (0 given)"},
        {"l", Args({"s:1"}), "TypeError: function argument 1 must be an integer, not string"},
        {"l", Args({"f:3e10"}), "OverflowError: float too large to convert"},
        {"lf", Args({"i:1", "s:x"}), "TypeError: function argument 2 must be a float, not string"},
        {"sf", Args({"i:1", "f:1"}), "TypeError: function argument 1 must be a string, not int"},
    };
    for (Case& c : cases) {
        long l = 0;
        float f = 0;
        const char* s = nullptr;
        const char* format = c.format;
        // The pointers passed must match the format, so formats starting with 's' get &s first and
        // the others &l. The empty format also takes the second call; it has no letters, so the
        // surplus pointers stay unused.
        int ok = format[0] == 's' ? PyArg_ParseTuple(c.args, format, &s, &f) : PyArg_ParseTuple(c.args, format, &l, &f);
        EXPECT_FALSE(ok) << c.format;
        EXPECT_EQ(TakeError(), c.error) << c.format;
        Py_DECREF(c.args);
    }
    PyObject* embedded = PyTuple_New(1);
    // The length is passed because the string holds a null byte: PyString_FromString, which Args
    // uses, would stop at it and store just "a".
    PyTuple_SetItem(embedded, 0, PyString_FromStringAndSize("a\0b", 3));
    const char* s = nullptr;
    EXPECT_FALSE(PyArg_ParseTuple(embedded, "s", &s));
    EXPECT_EQ(TakeError(), "TypeError: function argument 1 must be a string without null bytes");
    Py_DECREF(embedded);
}

TEST(PythonBuild, BuildsSingleValuesAndTuples)
{
    // The "f" row multiplies in float and prints 12 digits, hence 0.498039245605. A zero float
    // keeps its ".0", an empty format gives None, and parentheses around one item still make a
    // tuple, printed as "(4,)".
    struct Case
    {
        PyObject* built;
        const char* text;
    } cases[] = {
        {Py_BuildValue("l", -1L), "-1"},          {Py_BuildValue("f", double(127 * 0.003921569f)), "0.498039245605"},
        {Py_BuildValue("f", 0.0), "0.0"},         {Py_BuildValue(""), "None"},
        {Py_BuildValue("(li)", 1L, 2), "(1, 2)"}, {Py_BuildValue("(l)", 4L), "(4,)"},
        {Py_BuildValue("s", "hit"), "hit"},
    };
    for (Case& c : cases) {
        ASSERT_NE(c.built, nullptr) << c.text;
        EXPECT_EQ(Str(c.built), c.text);
        Py_DECREF(c.built);
    }
}

namespace {

PyObject* Echo(PyObject* self, PyObject* args)
{
    long n = 0;
    if (!PyArg_ParseTuple(args, "l", &n))
        return nullptr;
    // The result shows what self was: with a null self 41 comes back as 41, with an object as
    // 1041.
    return Py_BuildValue("l", n + (self ? 1000 : 0));
}

// Returns null without setting an exception, which the caller has to turn into a SystemError.
PyObject* Broken(PyObject*, PyObject*) { return nullptr; }

PyMethodDef testMethods[] = {
    {"echo", Echo, METH_VARARGS, "..."},
    {"broken", Broken, METH_VARARGS, "..."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

TEST(PythonModule, InitModuleRegistersCallableFunctions)
{
    // The fourth argument becomes self in each call; null here makes echo return its number
    // unchanged.
    PyObject* module = Py_InitModule4("testmod", testMethods, nullptr, nullptr, PYTHON_API_VERSION);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(PyImport_AddModule("testmod"), module);
    PyObject* dict = PyModule_GetDict(module);
    // The dictionary lends this reference, so the test does not release echo.
    PyObject* echo = PyDict_GetItemString(dict, "echo");
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(PyDict_GetItemString(dict, "missing"), nullptr);

    PyObject* args = Args({"i:41"});
    // The call may hold args while it runs, but must leave the caller's reference count as it
    // found it.
    intptr_t before = args->ob_refcnt;
    PyObject* result = PyObject_CallObject(echo, args);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(PyInt_AsLong(result), 41);
    EXPECT_EQ(args->ob_refcnt, before);
    Py_DECREF(result);
    Py_DECREF(args);

    // Null arguments count as an empty tuple, so the function itself runs and its parser reports 0
    // given.
    EXPECT_EQ(PyObject_CallObject(echo, nullptr), nullptr);
    EXPECT_EQ(TakeError(), "TypeError: function takes exactly 1 argument (0 given)");
    EXPECT_EQ(PyObject_CallObject(PyDict_GetItemString(dict, "broken"), nullptr), nullptr);
    EXPECT_EQ(TakeError(), "SystemError: error return without exception set");
    EXPECT_EQ(PyObject_CallObject(dict, nullptr), nullptr);
    EXPECT_EQ(TakeError(), "TypeError: object is not callable");
}

TEST(PythonObjects, NoneAndTheTypeChecksOfConversions)
{
    // Filling a new tuple with None and releasing it must balance out, or the count of this shared
    // object would drift.
    intptr_t noneCount = Py_None->ob_refcnt;
    PyObject* tuple = PyTuple_New(2);  // items start as None
    EXPECT_EQ(PyTuple_GetItem(tuple, 1), Py_None);
    Py_DECREF(tuple);
    EXPECT_EQ(Py_None->ob_refcnt, noneCount);

    PyObject* text = PyString_FromString("x");
    // A conversion returns -1 on failure, which is also a valid number; the pending exception is
    // what tells the two apart.
    EXPECT_EQ(PyInt_AsLong(text), -1);
    EXPECT_EQ(TakeError(), "TypeError: an integer is required");
    EXPECT_EQ(PyFloat_AsDouble(text), -1.0);
    EXPECT_EQ(TakeError(), "TypeError: a float is required");
    EXPECT_EQ(PyTuple_SetItem(text, 0, PyInt_FromLong(1)), -1);
    // Any error will do here; its wording is not pinned down.
    EXPECT_NE(TakeError(), "");
    Py_DECREF(text);
}
