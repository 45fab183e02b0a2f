# Sourced by the scripts: installs Debian packages that are missing (apt-get, as root).

# How long apt waits for another apt or dpkg to let go of the package database, in seconds.
TESTREPORT_APT_LOCK_WAIT=${TESTREPORT_APT_LOCK_WAIT:-300}

ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages: ${missing[*]}; install them (as root: apt-get install ${missing[*]})" >&2
        return 1
    fi
    echo "Installing ${missing[*]}"
    local wait_lock=(-o "DPkg::Lock::Timeout=$TESTREPORT_APT_LOCK_WAIT")
    local errors
    errors=$(mktemp)
    if ! apt-get "${wait_lock[@]}" update -qq 2>"$errors" >/dev/null ||
        ! DEBIAN_FRONTEND=noninteractive apt-get "${wait_lock[@]}" install -y -qq \
            --no-install-recommends "${missing[@]}" 2>"$errors" >/dev/null; then
        cat "$errors" >&2
        rm -f "$errors"
        echo "Could not install ${missing[*]} with apt-get (another apt or dpkg may hold its lock for more than ${TESTREPORT_APT_LOCK_WAIT} s); install them and run again" >&2
        return 1
    fi
    rm -f "$errors"
}

# TESTREPORT_JOBS, when set, caps the parallel jobs (several builds share the machine).
jobs_count() {
    if [ -n "${TESTREPORT_JOBS:-}" ]; then
        echo "$TESTREPORT_JOBS"
    else
        nproc 2>/dev/null || echo 2
    fi
}
