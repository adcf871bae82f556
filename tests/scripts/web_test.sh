#!/usr/bin/env bash
# The web build in headless Chromium as a phone (make web builds it first):
# the game by touch, on a landscape tablet and a desktop page with a mouse,
# then the site as an installable, offline app.
set -euo pipefail
WEB_BUILD=${MS3D_WEB_BUILD:-build-web}
if [ ! -f "$WEB_BUILD/site/index.html" ]; then
  echo "FAIL: no web site in $WEB_BUILD/site (make web)" >&2
  exit 1
fi
# Debian's python3 carries selenium and PIL (python3-selenium, python3-pil).
/usr/bin/python3 "$(dirname "$0")/web_phone_test.py" "$WEB_BUILD/site"
/usr/bin/python3 "$(dirname "$0")/web_screens_test.py" "$WEB_BUILD/site"
/usr/bin/python3 "$(dirname "$0")/web_records_test.py" "$WEB_BUILD/site"
/usr/bin/python3 "$(dirname "$0")/web_kept_play_test.py" "$WEB_BUILD/site"
/usr/bin/python3 "$(dirname "$0")/web_test.py" "$WEB_BUILD/site"
/usr/bin/python3 "$(dirname "$0")/web_access_test.py" "$WEB_BUILD/site"
exec /usr/bin/python3 "$(dirname "$0")/web_app_test.py" "$WEB_BUILD/site"
