# Sourced by the desk tests: the titles of the content folder the image was built from
# ($KIOSK_CONTENT_DIR, which ctest sets), so that they expect what the museum wrote.
# exhibition_value SECTION KEY: the value of KEY under [SECTION] of its exhibition.txt.
exhibition_value() {
    awk -v section="[$1]" -v key="$2" '
        { sub(/\r$/, "") }
        /^[ \t]*\[/ { gsub(/[ \t]/, ""); in_section = ($0 == section); next }
        in_section && index($0, "=") {
            k = substr($0, 1, index($0, "=") - 1); v = substr($0, index($0, "=") + 1)
            gsub(/^[ \t]+|[ \t]+$/, "", k); gsub(/^[ \t]+|[ \t]+$/, "", v)
            if (k == key) { print v; exit }
        }' "${KIOSK_CONTENT_DIR:?the desk tests read the titles of the content folder: set KIOSK_CONTENT_DIR}/exhibition.txt"
}
