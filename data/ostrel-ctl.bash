# bash completion for ostrel-ctl
_ostrel_ctl() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}

    case $prev in
        --port | --output-port)
            local prefix=${OSTREL_PREFIX:-${XDG_DATA_HOME:-$HOME/.local/share}/ostrel}
            local ports=() link
            for link in "$prefix"/dosdevices/com[1-9]; do
                [[ -e $link || -L $link ]] && ports+=("COM${link##*com}:")
            done
            COMPREPLY=($(compgen -W "${ports[*]}" -- "$cur") $(compgen -f -- "$cur"))
            return
            ;;
        --region | --country | --name | --near | --limit | --count | --timeout | --interval | --frequency)
            return
            ;;
    esac

    # The command is the first word that is neither an option nor its value.
    local i command="" sub=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --port | --output-port) ((i++)) ;;
            -*) ;;
            *)
                if [[ -z $command ]]; then
                    command=${COMP_WORDS[i]}
                elif [[ -z $sub ]]; then
                    sub=${COMP_WORDS[i]}
                fi
                ;;
        esac
    done

    local words
    case $command in
        "") words="ports sites catalogue tune status --port --output-port --help --version" ;;
        ports) words="--json --help" ;;
        sites) words="--region --country --name --near --limit --json --help" ;;
        catalogue) words="--json --help" ;;
        tune)
            case $sub in
                "") words="auto frequency site --help" ;;
                site) words="--country --frequency --interval" ;;
                auto | frequency) words="--interval" ;;
                *) words="" ;;
            esac
            ;;
        status) words="--json --follow --count --timeout --help" ;;
        *) words="" ;;
    esac
    COMPREPLY=($(compgen -W "$words" -- "$cur"))
}
complete -F _ostrel_ctl ostrel-ctl
