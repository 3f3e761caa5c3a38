# Sourced by the end-to-end scripts: lays out a folder the way a release ships the window, and
# finds where the window's widgets are.

# copy_program_folder BIN_DIR APP: the window, its sound module (Linux builds have one), the
# sealed skin and the sounds of BIN_DIR (a build's bin/) into APP. The configuration is each
# script's own.
copy_program_folder() {
    mkdir -p "$2"
    cp "$1/nyxor" "$2/nyxor"
    [[ -f "$1/libnyxor_audio.so" ]] && cp "$1/libnyxor_audio.so" "$2/"
    cp "$1/Resource.nyx" "$2/"
    [[ -d "$1/sfx" ]] && cp -r "$1/sfx" "$2/"
    return 0
}

# widget_centre SOURCE_DIR CONFIG NAME: where a widget's centre is in the window, "x y": its
# geometry from the form, moved by any record of the configuration (a JSON file) that gives x,
# y, w and h, added up through its parents.
widget_centre() {
    python3 - "$1/src/ui/MainWindow.ui" "$2" "$3" <<'PY'
import json, sys
import xml.etree.ElementTree as ET
form, cfg_path, name = sys.argv[1:4]
records = json.load(open(cfg_path, encoding="utf-8")).get("widgets", {})

def rect_of(widget):
    rec = records.get(widget.get("name"), {})
    if all(k in rec for k in ("x", "y", "w", "h")):
        return [int(rec[k]) for k in ("x", "y", "w", "h")]
    g = widget.find("property[@name='geometry']/rect")
    if g is None:
        return [0, 0, 0, 0]
    return [int(g.find(k).text) for k in ("x", "y", "width", "height")]

def find(widget, chain):
    chain = chain + [widget]
    if widget.get("name") == name:
        return chain
    for child in widget.findall("widget"):
        found = find(child, chain)
        if found:
            return found
    return None

chain = find(ET.parse(form).getroot().find("widget"), [])
if not chain:
    sys.exit("no widget %s in the form" % name)
x = y = 0
for widget in chain[1:]:  # the main window itself is the origin
    r = rect_of(widget)
    x += r[0]
    y += r[1]
w, h = rect_of(chain[-1])[2:]
print(x + w // 2, y + h // 2)
PY
}
