# Sourced by the end-to-end scripts: lays out a folder the way a release ships the window, starts
# the virtual display and finds where the window's widgets are.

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

# start_virtual_display WORK SECONDS: starts Xvfb (1400x900) logging to WORK/logs/xvfb.log, sets
# xvfb_pid and exports DISPLAY; returns 1 (the log printed) when no display came up in SECONDS.
start_virtual_display() {
    local number='' _
    exec 3>"$1/display"
    Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -noreset >"$1/logs/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 1 $(($2 * 10))); do
        number="$(tr -dc '0-9' <"$1/display" 2>/dev/null || true)"
        [[ -n "$number" ]] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    [[ -n "$number" ]] || { cat "$1/logs/xvfb.log" >&2; return 1; }
    export DISPLAY=":$number"
}

# widget_centre SOURCE_DIR CONFIG NAME: where a widget's centre is in the window, "x y": its
# geometry from the form, moved by any record of the configuration (a JSON file) that gives x,
# y, w and h, added up through its parents.
widget_centre() {
    python3 - "$1/src/gui/ui/MainWindow.ui" "$2" "$3" <<'PY'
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
