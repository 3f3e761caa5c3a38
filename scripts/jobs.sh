# Sourced by the build and test scripts: takes "-j N", "-jN" or "--jobs N" out of the
# arguments into NYXOR_JOBS (the default stays every processor) and leaves the rest in
# nyxor_args, for CMake.
nyxor_args=()
while (($#)); do
    case "$1" in
        -j | --jobs)
            [[ $# -ge 2 && "$2" =~ ^[1-9][0-9]*$ ]] || { echo "$0: $1 needs a number of jobs" >&2; exit 2; }
            NYXOR_JOBS="$2"
            shift 2
            ;;
        -j?*)
            [[ "${1#-j}" =~ ^[1-9][0-9]*$ ]] || { echo "$0: $1: not a number of jobs" >&2; exit 2; }
            NYXOR_JOBS="${1#-j}"
            shift
            ;;
        *)
            nyxor_args+=("$1")
            shift
            ;;
    esac
done
if [[ -n "${NYXOR_JOBS:-}" && ! "$NYXOR_JOBS" =~ ^[1-9][0-9]*$ ]]; then
    echo "$0: NYXOR_JOBS=$NYXOR_JOBS is not a number of jobs" >&2
    exit 2
fi
export NYXOR_JOBS="${NYXOR_JOBS:-$(nproc)}"
