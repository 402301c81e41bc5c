# SPDX-License-Identifier: MIT
# Copies INPUT to OUTPUT with Windows line ends (CR LF), as Notepad and
# every Windows reader expect: cmake -DINPUT=... -DOUTPUT=... -P crlf.cmake
cmake_policy(VERSION 3.16)
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
