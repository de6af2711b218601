# bash completion for vespik-file: installed as
# share/bash-completion/completions/vespik-file, where bash-completion loads
# it the first time vespik-file is completed.

_vespik_file() {
    local cur prev words cword
    _init_completion -s || return

    if ((cword == 1)); then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '-h --help --version' -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W 'pack unpack check' -- "$cur")
        fi
        return
    fi
    local command=${words[1]} i
    case $command in
    pack | unpack | check) ;;
    *) return ;;
    esac

    # After --, every word is a file.
    local options_done=
    for ((i = 2; i < cword; i++)); do
        case ${words[i]} in
        -o | -d | --delimiter) ((i++)) ;;
        --) options_done=1 ;;
        esac
    done

    if [[ ! $options_done ]]; then
        case $prev in
        -o)
            [[ $command == check ]] || _filedir
            return
            ;;
        -d | --delimiter)
            # The usual delimiter of collections of entries.
            [[ $command == check ]] || mapfile -t COMPREPLY < <(compgen -W '%' -- "$cur")
            return
            ;;
        esac
        if [[ $cur == -* ]]; then
            local options='-h --help --version --'
            [[ $command == check ]] || options+=' -o -d --delimiter='
            mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
            [[ ${COMPREPLY[*]} == *= ]] && compopt -o nospace
            return
        fi
    fi
    # A text for pack is any file; check and unpack read sayings files.
    if [[ $command == pack ]]; then
        _filedir
    else
        _filedir '@([Cc][Mm][Pp])'
    fi
} &&
    complete -F _vespik_file vespik-file
