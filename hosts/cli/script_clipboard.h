// `host.clipboard` of `tintara script`: the site's in-memory clipboard as a script sees
// it. Every read renders now (a data object on the clipboard renders from the control's
// state at that moment), as a program pasting from the system clipboard would.
#pragma once

#include <QJSValue>
#include <QObject>
#include <QString>

#include "platform/olectl/data_object.h"

class CHeadlessSite;

namespace tintara::cli {

class CScriptEngine;

class CScriptClipboard : public QObject {
    Q_OBJECT

public:
    CScriptClipboard(CScriptEngine& engine, CHeadlessSite& site);

    // The names of the formats offered, in order ("CF_METAFILEPICT", "PersistPropset",
    // "CF_TEXT", "CF_BITMAP", "CF_PALETTE" after a Copy of the control).
    Q_INVOKABLE QJSValue formats();
    // CF_TEXT as a string (up to its NUL), or null when the clipboard holds no text.
    Q_INVOKABLE QJSValue text();
    // Empties the clipboard and puts s on it as CF_TEXT.
    Q_INVOKABLE void setText(const QString& s);
    // Writes CF_BITMAP as PNG; throws when the clipboard holds no bitmap.
    Q_INVOKABLE void saveImage(const QString& path);
    // Plays the metafile picture into an SVG file of its size; throws when there is none.
    Q_INVOKABLE void saveMetafile(const QString& path);
    // Empties the clipboard.
    Q_INVOKABLE void clear();

private:
    // The data of format in a medium of tymed; throws into the script (false) unless the
    // clipboard opens and holds them.
    bool Read(CLIPFORMAT format, DWORD tymed, STGMEDIUM& medium, const char* member);

    CScriptEngine& engine;
    CHeadlessSite& site;
};

}  // namespace tintara::cli
