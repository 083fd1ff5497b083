// Ini-file access (sections of named keys with text values) over an XML
// document: root element "Ini", under it "Section" elements with the
// attribute "name", under those "Key" elements with the attribute "name"
// whose first text child is the value.
//
// Names are compared byte by byte (case-sensitive); the first matching
// section in document order and, within it, the first matching key win.
// Reading never fails: a missing item reads as "", 0 or 0.0. The document is
// made through CoreServices::CreateXmlDocument and released with the object.
// Main thread only.
#pragma once

#include "refinterface.h"
#include "stringkvx.h"

class Stream;
class XmlDocument;
class XmlNode;

class XmlIni : public RefInterface
{
public:
    // Makes its empty document through CoreServices; Document() is null when
    // that failed (NewXmlIni then gives null).
    XmlIni();

    virtual bool Load(Stream& stream);
    virtual bool Save(Stream& stream);
    // The parser's error description of the last Load, or null.
    virtual const char* ErrorText();
    // The key's value, "" when anything is missing. The text belongs to the
    // document: valid until the value is set again or the object released.
    virtual const char* GetString(const String& section, const String& key);
    virtual int GetInt(const String& section, const String& key);       // atoi
    virtual unsigned GetHex(const String& section, const String& key);  // "%x", 0 unreadable
    virtual float GetFloat(const String& section, const String& key);   // "%f", 0 unreadable
    // Replaces the value of an existing key (a key without text gets one);
    // otherwise creates what is missing with CreateKey.
    virtual void SetString(const String& section, const String& key, const char* value);
    virtual void SetInt(const String& section, const String& key, int value);      // "%d"
    virtual void SetFloat(const String& section, const String& key, float value);  // "%.3f"

    // out points at the first Section element named section under the root.
    bool FindSection(XmlNode* out, const String& section);
    // out points at the first text child of the first Key named key in the
    // section; false when any step finds nothing.
    bool FindKey(XmlNode* out, const String& section, const String& key);
    // Appends what is missing (root, section) and then a new Key with a text
    // child holding value; out points at that text.
    void CreateKey(XmlNode* out, const String& section, const String& key, const char* value);

    XmlDocument* Document() const { return m_document; }

protected:
    ~XmlIni() override;

    XmlDocument* m_document;

private:
    bool FindRoot(XmlNode* out);
    bool FindKeyElement(XmlNode* out, const String& section, const String& key);
    XmlNode* NewNavigator();
};

// A new, empty XmlIni with count 1; null when memory runs out or no
// document factory is installed.
XmlIni* NewXmlIni();
