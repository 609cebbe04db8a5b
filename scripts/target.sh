# Sourced by package.sh and scripts/cross.sh after scripts/setup.sh. select_target <arch> picks the
# Debian architecture to build for (empty: this machine's). For another one it installs the cross
# compiler, the target's libraries from Debian's multiarch packages and qemu's user-mode emulator,
# moves the build to build-<arch>/ (unless BUILD_DIR is set) and puts the toolchain file into
# target_args, for configure_and_build.

# The target's side of setup.sh's packages: what the program, the tests and the virtual
# instrument link. Qt Charts' CMake files need Qt OpenGL's, which qt6-base-dev only recommends.
target_packages=(qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-serialport-dev qt6-qpa-plugins
    libboost-math-dev libsimavr-dev libelf-dev pkgconf)

select_target() {
    host_arch="$(dpkg --print-architecture)"
    target="${1:-$host_arch}"
    target_args=()
    [ "$target" != "$host_arch" ] || return 0
    local triplet qemu
    case "$target" in
        arm64) triplet=aarch64-linux-gnu qemu=qemu-aarch64 ;;
        armhf) triplet=arm-linux-gnueabihf qemu=qemu-arm ;;
        *)
            echo "Unknown target $target: $host_arch (this machine), arm64 or armhf" >&2
            exit 2
            ;;
    esac
    if ! dpkg --print-foreign-architectures | grep -qx "$target"; then
        echo "Adding the $target architecture to dpkg"
        as_root dpkg --add-architecture "$target"
    fi
    need_packages "g++-$triplet" qemu-user
    # What the target's libraries recommend is not needed to build, and some of it (libsimavr-dev
    # recommends build-essential) would replace the host's compiler.
    need_packages --no-install-recommends "${target_packages[@]/%/:$target}"
    command -v "$qemu" >/dev/null || { echo "qemu-user installed no $qemu" >&2; exit 1; }
    build_dir="${BUILD_DIR:-$root_dir/build-$target}"
    target_args=("-DCMAKE_TOOLCHAIN_FILE=$root_dir/cmake/toolchain-$target.cmake")
}
