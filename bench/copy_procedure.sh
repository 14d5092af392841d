# Sourced by the image benchmarks: the headless scripts of WordPerfect 5.0's copy procedure
# into C:\T (copy.txt) and of the same run left at the path prompt (prompt.txt), written into
# the folder $1, and the timing helpers.
write_copy_scripts() {
    local keys='key alt+c
key down
key down
key down
key down
key down
key enter
key alt+5
'
    printf '%stype C:\\T\nkey enter\nkey esc\n' "$keys" >"$1/copy.txt"
    printf '%skey esc\nkey esc\n' "$keys" >"$1/prompt.txt"
}
now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
