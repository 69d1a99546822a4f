# Settings of the build: values that are the same in every installation built
# with them. Change them with -D on the cmake command line.
set(KORVI_RULE_KEY_A "qwez-908172635" CACHE STRING "Cipher key of rule files in the short-magic form")
set(KORVI_RULE_KEY_B "mopr_&!^#@k|~tz))(*((" CACHE STRING "Cipher key of locked rules and of rule files in the header form")
set(KORVI_UPDATE_URL "" CACHE STRING "Address of the plain-text file holding the newest version")
set(KORVI_RELEASES_URL "" CACHE STRING "Address of the release page")
set(KORVI_PROJECT_URL "" CACHE STRING "Address of the project page")
set(KORVI_FEEDBACK_URL "" CACHE STRING "Address of the feedback page")
set(KORVI_RULE_SOURCE_URL "" CACHE STRING "Address of the rule file that the network import offers")
set(KORVI_WEBDAV_DEFAULT_URL "" CACHE STRING "WebDAV server offered when none is set")
set(KORVI_USER_AGENT_PAGE_URL "" CACHE STRING "Web page that shows the browser's user agent, offered by the field editor")
set(KORVI_DESCRAMBLE_PATTERNS_1 "" CACHE STRING "Comic page addresses that the first descrambler restores")
set(KORVI_DESCRAMBLE_PATTERNS_2 "" CACHE STRING "Comic page addresses that the second descrambler restores")
set(KORVI_DESCRAMBLE_PATTERNS_3 "" CACHE STRING "Comic page addresses that the third descrambler restores")
