# Sourced by the scripts: installs Debian packages that are missing (apt-get, as root).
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
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# TESTREPORT_JOBS, when set, caps the parallel jobs (several builds share the machine).
jobs_count() {
    if [ -n "${TESTREPORT_JOBS:-}" ]; then
        echo "$TESTREPORT_JOBS"
    else
        nproc 2>/dev/null || echo 2
    fi
}
