# Sourced by the end-to-end scripts: lays out a folder the way a release ships the window.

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
