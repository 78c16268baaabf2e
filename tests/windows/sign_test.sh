#!/usr/bin/env bash
# scripts/sign-windows with a throwaway certificate: both programs are signed with SHA-256 Authenticode, each
# signature verifies against that certificate, a changed byte is found, and the signed console twin still runs.
#
# Usage: sign_test.sh EXE COM ROOT. Works on copies in a temporary folder.
set -euo pipefail
exe="$1" com="$2" root="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A vendor's certificate as a CA would issue it, and the same as a password-protected PKCS#12 bundle.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/ca.key" -out "$work/ca.crt" -days 2 \
    -subj "/CN=Throwaway Test CA" -addext "basicConstraints=critical,CA:TRUE" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout "$work/vendor.key" -out "$work/vendor.csr" \
    -subj "/O=Tollbergworks/CN=Tollbergworks" 2>/dev/null
printf 'extendedKeyUsage=codeSigning\nkeyUsage=digitalSignature\n' >"$work/ext"
openssl x509 -req -in "$work/vendor.csr" -CA "$work/ca.crt" -CAkey "$work/ca.key" -CAcreateserial -days 2 \
    -extfile "$work/ext" -out "$work/vendor.crt" 2>/dev/null
echo "throwaway" >"$work/password"
openssl pkcs12 -export -inkey "$work/vendor.key" -in "$work/vendor.crt" -out "$work/vendor.p12" \
    -passout "file:$work/password"

cp "$exe" "$work/KORVID Installer.exe"
cp "$com" "$work/KORVID Installer.com"
bash "$root/scripts/sign-windows" --pkcs12 "$work/vendor.p12" --password-file "$work/password" \
    "$work/KORVID Installer.exe" >/dev/null
bash "$root/scripts/sign-windows" --cert "$work/vendor.crt" --key "$work/vendor.key" "$work/KORVID Installer.com" \
    >/dev/null

for program in "$work/KORVID Installer.exe" "$work/KORVID Installer.com"; do
    report="$(osslsigncode verify -CAfile "$work/ca.crt" -in "$program" 2>&1)" \
        || fail "$(basename "$program") does not verify: $report"
    grep -q "Message digest algorithm  : SHA256" <<<"$report" || fail "$(basename "$program") is not signed with SHA-256"
    grep -q "Subject: /O=Tollbergworks/CN=Tollbergworks" <<<"$report" || fail "$(basename "$program"): not the vendor's"
    cmp -s "$program" "$exe" && fail "$(basename "$program") is unchanged"
done

# A byte changed after signing is found.
cp "$work/KORVID Installer.com" "$work/changed.com"
printf '\x5a' | dd of="$work/changed.com" bs=1 seek=4096 conv=notrunc 2>/dev/null
osslsigncode verify -CAfile "$work/ca.crt" -in "$work/changed.com" >/dev/null 2>&1 && fail "a changed byte verifies"

# A program signed without a certificate that matches is refused, and the file stays as it was.
cp "$com" "$work/unsigned.com"
bash "$root/scripts/sign-windows" --cert "$work/ca.crt" --key "$work/vendor.key" "$work/unsigned.com" >/dev/null 2>&1 \
    && fail "a key that does not belong to the certificate signed"
cmp -s "$work/unsigned.com" "$com" || fail "a failed signing changed the program"

# The signature is data the loader skips: the signed twin still runs.
version="$(bash "$root/tests/windows/wine_run.sh" "$work/KORVID Installer.com" --version | tr -d '\r')"
[ "$version" = "$(sed -n 's/^project(\S* VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")" ] \
    || fail "the signed program says $version"
echo "sign: ok"
