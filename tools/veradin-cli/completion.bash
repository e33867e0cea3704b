# bash completion for veradin-cli: verbs, their options, and .ach/.achz documents.

_veradin_cli() {
    local cur prev verb i
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    verb=
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} != -* ]]; then
            verb=${COMP_WORDS[i]}
            break
        fi
    done

    if [[ -z $verb ]]; then
        COMPREPLY=($(compgen -W 'info score decisive robustness indicators sources convert team call commands --help --version' \
            -- "$cur"))
        return
    fi

    case $prev in
    --matrix | --threshold) return ;;
    --to)
        COMPREPLY=($(compgen -W 'ach achz' -- "$cur"))
        return
        ;;
    esac

    local options
    case $verb in
    info) options='--json' ;;
    score) options='--matrix --json' ;;
    decisive) options='--matrix --threshold --json' ;;
    robustness) options='--matrix --json' ;;
    indicators) options='--matrix --json' ;;
    sources) options='--matrix --json' ;;
    convert) options='--force --to' ;;
    team) options='--matrix --json' ;;
    call | commands) options= ;;
    *) return ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
        return
    fi
    if [[ $verb == call ]]; then
        if ((COMP_CWORD == i + 1)); then
            COMPREPLY=($(compgen -W "$("${COMP_WORDS[0]}" commands 2>/dev/null)" -- "$cur"))
        fi
    elif [[ $verb != commands ]]; then
        local IFS=$'\n'
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -d -- "$cur")
            $(compgen -f -X '!*.[aA][cC][hH]' -- "$cur")
            $(compgen -f -X '!*.[aA][cC][hH][zZ]' -- "$cur"))
    fi
}
complete -F _veradin_cli veradin-cli
