# Debian packages the build, the program and the tests need. Sourced by ./test and ./run.
QZ_PACKAGES=(
  cmake ninja-build ccache g++ pkg-config mold
  libgtest-dev libgmock-dev
  qt6-base-dev libsodium-dev zlib1g-dev fonts-liberation
  poppler-utils socat locales python3 python3-pymodbus python3-serial python3-serial-asyncio
  xvfb xdotool x11-utils
)

qz_install_deps() {
  local missing=()
  local p
  for p in "${QZ_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
