# The Debian packages of the project, sourced by scripts/setup-deps (which installs them) and
# scripts/without-test-packages (which hides what only the tests need). Not a program.
# What the main job builds and runs with.
packages=(
  build-essential cmake ninja-build ccache pkg-config
  # Qt 6 is the application's toolkit (Widgets; the updater Qt Core and Network). Its Japanese
  # translation is built with lrelease; Qt's own Japanese texts come from Qt's translations.
  qt6-base-dev qt6-l10n-tools qt6-translations-l10n
  # The updater unpacks downloaded zip archives with minizip over zlib, and checks installer and
  # firmware-updater signatures with OpenSSL's libcrypto.
  libminizip-dev zlib1g-dev libssl-dev
  # The simulated device's firmware updater that the application starts is a Python program.
  python3
  # The host extension's string class: Unicode character classes, case mapping and
  # composition that do not depend on the process locale.
  libglib2.0-dev
  # Plug-in editors draw with cairo (shapes, images) and pango (text), and decode their
  # compiled-in PNG images with libpng; the image generator draws the art with the same. They
  # are child windows in the host's X11 window (xcb, drawn with cairo-xcb); the test host
  # presses and drags in them through the server's test extension.
  libcairo2-dev libpango1.0-dev libpng-dev libxcb1-dev libxcb-xtest0-dev
  # The render programs read and write WAV files with libsndfile.
  libsndfile1-dev
  # Fonts: "Arial" of the editors is drawn with the metric-compatible Liberation Sans; DejaVu
  # Sans is the generated art's face and the family the application's fonts map to.
  fonts-liberation2 fonts-dejavu-core
  # Without a display the application runs on a private X server (xvfb-run needs xauth).
  xvfb xauth
)

# What the tests add.
test_packages=(
  # The test builds: clang with its sanitizer and fuzzer runtimes; lld links the test programs
  # several times faster than the default linker (CI time).
  clang libclang-rt-14-dev lld
  # The hygiene test (format check).
  clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  locales
  # The mixer application's tests run on Qt's platform plug-ins; the GUI tests run each on a
  # private X server, where xdotool drags, types and hovers in the editors as a person would.
  qt6-qpa-plugins xdotool
  # The extraction tests unpack archives made by Info-ZIP and by Python's zipfile; the signature
  # tests make keys and signatures with the openssl program and compare its verdicts.
  zip openssl
  # A general host's plug-in scanner (ardour-vst3-scanner): the toy plug-in modules must load
  # and be indexed by it.
  ardour
  # The download tests fetch from real servers on 127.0.0.1: nginx for HTTP, vsftpd and
  # pyftpdlib for FTP (started unprivileged by the tests themselves, never as services).
  nginx-light vsftpd python3-pyftpdlib
  # The install test shares a prefix with a group the usual way (setfacl) and reads what ACLs the
  # install leaves (getfacl).
  acl
)
