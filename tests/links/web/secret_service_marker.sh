#!/bin/sh
# secret_service_marker.sh FILE: stands for the desktop's secret service on a test bus. The bus starts
# it when a program asks for the service; it notes that in FILE and serves nothing.
echo started >> "$1"
