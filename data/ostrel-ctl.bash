# bash completion for ostrel-ctl

# bash splits "COM1:" into "COM1" and ":" (the colon is in COMP_WORDBREAKS);
# the words are joined again into _ostrel_ctl_words, the word being completed
# into _ostrel_ctl_cur.
_ostrel_ctl_join_colons() {
    _ostrel_ctl_words=()
    local i word last
    for ((i = 0; i <= COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        last=$((${#_ostrel_ctl_words[@]} - 1))
        if ((i > 0)) && [[ $word == :* || ${_ostrel_ctl_words[last]} == *: ]] &&
            [[ $COMP_LINE == *"${_ostrel_ctl_words[last]}$word"* ]]; then
            _ostrel_ctl_words[last]+=$word
        else
            _ostrel_ctl_words+=("$word")
        fi
    done
    _ostrel_ctl_cur=${_ostrel_ctl_words[${#_ostrel_ctl_words[@]} - 1]}
}

# Replies that begin with text; bash replaces only what follows the last colon.
_ostrel_ctl_reply() {
    local text=$1 choice
    shift
    local colon=""
    [[ $text == *:* ]] && colon=${text%"${text##*:}"}
    for choice; do
        [[ $choice == "$text"* ]] && COMPREPLY+=("${choice#"$colon"}")
    done
}

# Names of one column of the catalogue (region, country, beacon), as the
# typed word (without its quotes or backslashes) begins, quoted for the line.
_ostrel_ctl_names() {
    local column=$1 typed=$2
    shift 2
    typed=${typed#[\"\']}
    typed=${typed//\\/}
    local field
    case $column in
        region) field=1 ;;
        country) field=2 ;;
        *) field=3 ;;
    esac
    local name
    while IFS= read -r name; do
        [[ -n $name && $name == "$typed"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
    done < <("${_ostrel_ctl_words[0]}" sites "$@" 2>/dev/null | awk -F '  +' -v field="$field" 'NR > 1 { print $field }' | sort -u)
}

# The value typed after an option among the words, unquoted.
_ostrel_ctl_value_of() {
    local option=$1 i value=""
    for ((i = 1; i < ${#_ostrel_ctl_words[@]} - 1; i++)); do
        if [[ ${_ostrel_ctl_words[i]} == "$option" ]]; then
            value=${_ostrel_ctl_words[i + 1]}
        fi
    done
    value=${value#[\"\']}
    value=${value%[\"\']}
    printf '%s' "${value//\\/}"
}

_ostrel_ctl() {
    COMPREPLY=()
    _ostrel_ctl_join_colons
    local cur=$_ostrel_ctl_cur
    local count=${#_ostrel_ctl_words[@]}
    local prev=""
    ((count > 1)) && prev=${_ostrel_ctl_words[count - 2]}

    # Filters typed already narrow the names offered.
    local region country filters=()
    region=$(_ostrel_ctl_value_of --region)
    country=$(_ostrel_ctl_value_of --country)
    [[ -n $region ]] && filters+=(--region "$region")

    case $prev in
        --port | --output-port)
            local prefix=${OSTREL_PREFIX:-${XDG_DATA_HOME:-$HOME/.local/share}/ostrel}
            local ports=() link
            for link in "$prefix"/dosdevices/com[1-9]; do
                [[ -e $link || -L $link ]] && ports+=("COM${link##*com}:")
            done
            _ostrel_ctl_reply "$cur" "${ports[@]}"
            COMPREPLY+=($(compgen -f -- "$cur"))
            return
            ;;
        --region)
            _ostrel_ctl_names region "$cur"
            return
            ;;
        --country)
            _ostrel_ctl_names country "$cur" "${filters[@]}"
            return
            ;;
        --name)
            [[ -n $country ]] && filters+=(--country "$country")
            _ostrel_ctl_names beacon "$cur" "${filters[@]}"
            return
            ;;
        --near | --limit | --count | --timeout | --interval | --frequency | --radius | --dwell | --listen | --seconds)
            return
            ;;
        --output)
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
    esac

    # The command is the first word that is neither an option nor its value.
    local i command="" sub="" operands=0
    for ((i = 1; i < count - 1; i++)); do
        case ${_ostrel_ctl_words[i]} in
            --port | --output-port | --region | --country | --name | --near | --limit | --count | --timeout | \
                --interval | --frequency | --radius | --dwell | --listen | --seconds | --output) ((i++)) ;;
            -*) ;;
            *)
                if [[ -z $command ]]; then
                    command=${_ostrel_ctl_words[i]}
                elif [[ -z $sub ]]; then
                    sub=${_ostrel_ctl_words[i]}
                else
                    ((operands++))
                fi
                ;;
        esac
    done

    local words
    case $command in
        "") words="ports sites catalogue tune status survey capture --port --output-port --help --version" ;;
        ports) words="--json --help" ;;
        sites) words="--region --country --name --near --limit --json --help" ;;
        catalogue) words="--json --help" ;;
        tune)
            case $sub in
                "") words="auto frequency site --help" ;;
                site)
                    if ((operands == 0)) && [[ $cur != -* ]]; then
                        [[ -n $country ]] && filters+=(--country "$country")
                        _ostrel_ctl_names beacon "$cur" "${filters[@]}"
                        return
                    fi
                    words="--country --frequency --interval"
                    ;;
                auto | frequency) words="--interval" ;;
                *) words="" ;;
            esac
            ;;
        status) words="--json --csv --follow --count --timeout --help" ;;
        survey) words="--near --radius --country --all --dwell --listen --json --help" ;;
        capture) words="--seconds --output --help" ;;
        *) words="" ;;
    esac
    COMPREPLY=($(compgen -W "$words" -- "$cur"))
}
complete -F _ostrel_ctl ostrel-ctl
