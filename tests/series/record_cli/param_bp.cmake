# The bipotentiostat records, one case per line; every expected value is the worked case's,
# typed a second time.

# First generation.
qrx_record_cli_case(bp_no_case_window "^result 1\n.*m_fHighE = 0.200000003\nm_fLowE = -0.300000012\n.*m_fInitPolarity = 0\n"
                    Bp edit m_iTechnique=15 m_fInitE=0.2 m_fFinalE=-0.3 m_fInitPolarity=1)
qrx_record_cli_case(bp_cv_high_to_init "m_fHighE = 0.5\nm_fLowE = -0.200000003\n.*m_fInitPolarity = 0\n"
                    Bp check m_iTechnique=0 m_fInitE=0.5 m_fHighE=0.3 m_fLowE=-0.2 m_fInitPolarity=1)
qrx_record_cli_case(bp_cv_low_at_init "m_fInitPolarity = 1\n"
                    Bp check m_iTechnique=0 m_fInitE=-0.2 m_fHighE=0.3 m_fLowE=-0.2)
qrx_record_cli_case(bp_sens_half_decade "m_iSensIndex = 1\n.*m_fSensitivity = 0.00999999978\n" Bp sens m_fSensitivity=0.05)
qrx_record_cli_case(bp_sens_above_half "m_iSensIndex = 0\n.*m_fSensitivity = 0.100000001\n" Bp sens m_fSensitivity=0.06)
qrx_record_cli_case(bp_sens_zero_last "m_iSensIndex = 11\n.*m_fSensitivity = 9.99999996e-013\n" Bp sens m_fSensitivity=0)
qrx_record_cli_case(bp_sens2_last "m_iSensIndex2 = 6\n.*m_fSensitivity2 = 1.00000001e-007\n" Bp sens2 m_fSensitivity2=1e-9)
qrx_record_cli_case(bp_index_outside "^result 1\n.*m_fSensitivity = 3.00000011e-006\n"
                    Bp edit m_iTechnique=15 m_iSensIndex=12 m_fSensitivity=3e-6)
qrx_record_cli_case(bp_scv_incr_02 "m_fIncrE = 0.000199999995\n" Bp check m_iTechnique=2 m_fIncrE=0.0003)
qrx_record_cli_case(bp_scv_incr_05 "m_fIncrE = 0.000500000024\n" Bp check m_iTechnique=2 m_fIncrE=0.0007)
qrx_record_cli_case(bp_scv_incr_2 "m_fIncrE = 0.00200000009\n" Bp check m_iTechnique=2 m_fIncrE=0.0021)
qrx_record_cli_case(bp_dpv_width_gives_way "m_fPulseWidth = 0.0299999993\n.*m_fSampleWidth = 0.0149999997\nm_fRunTime = 400\nm_fPulsePeriod = 0.0599999987\n"
                    Bp check m_iTechnique=6 m_fPulseWidth=0.05 m_fSampleWidth=0.05 m_fPulsePeriod=0.06)
qrx_record_cli_case(bp_dpv_period_grows "m_fPulseWidth = 0.0199999996\n.*m_fSampleWidth = 0.0189999994\nm_fRunTime = 400\nm_fPulsePeriod = 0.04149999"
                    Bp check m_iTechnique=6 m_fPulseWidth=0.02 m_fSampleWidth=0.019 m_fPulsePeriod=0.04)
qrx_record_cli_case(bp_acv_below_one_hz "m_fPulsePeriod = 2\nm_fAmplitude = 0.0250000004\nm_fFrequency = 0.5\n"
                    Bp check m_iTechnique=9 m_fFrequency=0.5 m_fPulsePeriod=0.2)
qrx_record_cli_case(bp_list_into_dpv "class CDpvBp\n.*given m_nSensList = 2\n" Bp edit m_iTechnique=6 m_iSensScaleSet=2 --dialog cancel)
qrx_record_cli_case(bp_mps_decades "class CMps\n.*given m_nSensList = 1\n" Bp edit m_iTechnique=29 m_iSensScaleSet=2 --dialog cancel)

# Generation A.
qrx_record_cli_case(bpa_cv_slow_keeps_aux "given m_bAutoSens = 0\ngiven m_bAuxRecord = 1\n.*result 0\nm_bElectrodeOn2 = 0\nm_bI2On = 0\nm_bAutoSens = 0\n.*m_bAuxRecording = 1\n"
                    BpA edit m_iTechnique=0 m_fScanRate=0.01 m_bAutoSens=1 m_bAuxRecording=1 --dialog cancel)
qrx_record_cli_case(bpa_cv_fast_clears_both "given m_bAutoSens = 0\ngiven m_bAuxRecord = 0\n.*result 0\n.*m_bAutoSens = 0\n.*m_bAuxRecording = 0\n"
                    BpA edit m_iTechnique=0 m_fScanRate=0.05 m_bAutoSens=1 m_bAuxRecording=1 --dialog cancel)
qrx_record_cli_case(bpa_ca_aux_interval "given m_bAuxSignal = 0\n"
                    BpA edit m_iTechnique=4 m_fSampleInterval=0.005 m_bAuxRecording=1 --dialog cancel)
qrx_record_cli_case(bpa_it_scales "given m_nScales = 2\n.*m_iScalesDuringRun = 1\n"
                    BpA edit m_iTechnique=11 m_fSampleInterval=0.1 --dialog ok m_nScales=0)
qrx_record_cli_case(bpa_psa_plain "class CPsaBp\n" BpA edit m_iTechnique=16 m_fCathodicCurrent=-0.001 --dialog cancel)
qrx_record_cli_case(bpa_psa_magnitude "class CPsaWk\n.*given m_fStripCurrent = 0.00100000005\n.*result 0\n.*m_fCathodicCurrent = 0.00100000005\n"
                    BpA edit m_iTechnique=16 m_iModel=Bp60 m_fCathodicCurrent=-0.001 --dialog cancel)
qrx_record_cli_case(bpa_cp_interval_halves "m_fSampleInterval = 0.00249999994\n"
                    BpA check m_iTechnique=15 m_fStepTime[0]=0.01 m_fStepTime[1]=0.005 m_fSampleInterval=0.01)
qrx_record_cli_case(bpa_ssf_rate_with_e2 "m_fSweepScanRate.0. = 5\n"
                    BpA check m_iTechnique=27 m_bElectrodeOn2=1 m_fSweepScanRate[0]=10)
qrx_record_cli_case(bpa_cv_aux_clears_e2 "m_bElectrodeOn2 = 0\n"
                    BpA check m_iTechnique=0 m_bAuxRecording=1 m_bElectrodeOn2=1)
qrx_record_cli_case(bpa_acv_keeps_frequency "m_fFrequency = 300\n" BpA check m_iTechnique=9 m_fFrequency=300)
qrx_record_cli_case(bpa_shacv_125 "m_fFrequency = 200\n" BpA check m_iTechnique=10 m_fFrequency=300)
qrx_record_cli_case(bpa_sens_below_last "m_iSensIndex = 5\n.*m_fSensitivity = 2.99999988e-013\n" BpA sens m_fSensitivity=3e-13)
qrx_record_cli_case(bpa_sens_125_05 "m_iSensIndex = 1\n.*m_fSensitivity = 0.0500000007\n" BpA sens m_fSensitivity=0.03)
qrx_record_cli_case(bpa_sens_125_02 "m_iSensIndex = 2\n.*m_fSensitivity = 0.0199999996\n" BpA sens m_fSensitivity=0.02)

# Generation B.
qrx_record_cli_case(bpb_ratio_after_ok "given m_bAutoSens = 0\n.*result 1\n.*m_bAutoSens = 1\n"
                    BpB edit m_iTechnique=0 m_bAutoSens=1 --dialog ok m_fScanRate=0.008 m_bAutoSens=1)
qrx_record_cli_case(bpb_lsv_aux_after_ok "given m_bAuxRecord = 0\n.*result 1\n.*m_bAuxRecording = 1\n"
                    BpB edit m_iTechnique=1 m_bAuxRecording=1 --dialog ok m_bAuxRecord=1)
qrx_record_cli_case(bpb_cancel_keeps_raised_interval "given m_fSampleInterval = 0.000500000024\n.*result 0\n.*m_fSampleInterval = 0.00100000005\n"
                    BpB edit m_iTechnique=0 m_bAuxRecording=1 m_fSampleInterval=0.0005 --dialog cancel)
qrx_record_cli_case(bpb_adc_off_stays "m_bHighResolutionAdc = 1\n"
                    BpB edit m_iTechnique=0 --dialog ok m_fScanRate=0.4 m_bHighResAdc=1)
qrx_record_cli_case(bpb_adc_constant_e "m_bHighResolutionAdc = 0\n"
                    BpB edit m_iTechnique=0 --dialog ok m_fScanRate=0.4 m_bHighResAdc=1 m_bE2On=1)
qrx_record_cli_case(bpb_adc_scan "m_bHighResolutionAdc = 0\n"
                    BpB edit m_iTechnique=0 --dialog ok m_fScanRate=0.4 m_bHighResAdc=1 m_bE2Scan=1)
qrx_record_cli_case(bpb_adc_diff_scan "m_bHighResolutionAdc = 0\n"
                    BpB edit m_iTechnique=0 --dialog ok m_fScanRate=0.4 m_bHighResAdc=1 m_bE2DiffScan=1)
qrx_record_cli_case(bpb_cv_aux_clears_scan "m_bScan2 = 0\n" BpB check m_iTechnique=0 m_bAuxRecording=1 m_bScan2=1)
qrx_record_cli_case(bpb_it_adc_i2 "m_bHighResolutionAdc = 0\n"
                    BpB edit m_iTechnique=11 --dialog ok m_fSampleInterval=0.0025 m_bHighResAdc=1 m_bI2On=1)
qrx_record_cli_case(bpb_it_adc_no_i2 "m_bHighResolutionAdc = 1\n"
                    BpB edit m_iTechnique=11 --dialog ok m_fSampleInterval=0.0025 m_bHighResAdc=1)
qrx_record_cli_case(bpb_psa_magnitude "given m_fCathodicCurrent = 0.00100000005\n.*result 0\n.*m_fCathodicCurrent = 0.00100000005\n"
                    BpB edit m_iTechnique=16 m_fCathodicCurrent=-0.001 --dialog cancel)
qrx_record_cli_case(bpb_ssf_rate_with_e2 "m_fSweepScanRate.2. = 5\n" BpB check m_iTechnique=27 m_bElectrodeOn2=1 m_fSweepScanRate[2]=8)
qrx_record_cli_case(bpb_charge_range_any_technique "^result 1\n.*m_fSensitivity = 9.99999994e-009\nm_fSensitivity2 = 3.00000011e-006\n"
                    BpB edit m_iTechnique=24 m_iSensIndex=40 m_iSensIndex2=40 m_fSensitivity2=3e-6)
qrx_record_cli_case(bpb_sens_125 "m_iSensIndex = 1\n.*m_fSensitivity = 0.0500000007\n" BpB sens m_fSensitivity=0.03)
qrx_record_cli_case(bpb_sens_charge_kept "m_iSensIndex = 40\n.*m_fSensitivity = 9.99999994e-009\n"
                    BpB sens m_iTechnique=5 m_iSensIndex=40 m_fSensitivity=0.03)
qrx_record_cli_case(bpb_no_case_window "^result 1\n.*m_fHighE = 0.200000003\nm_fLowE = 0\n"
                    BpB edit m_iTechnique=24 m_fFinalE=0.2)

# Generation C.
qrx_record_cli_case(bpc_cv_final_e_kept "m_bEnableFinalE = 1\n.*m_fFinalE = 0.200000003\n.*m_fCycles = 3\nm_fSegments = 3\n"
                    BpC check m_iTechnique=0 m_fHighE=0.5 m_fLowE=-0.5 m_fInitPolarity=1 m_fSegments=3 m_fCycles=3 m_bEnableFinalE=1 m_fFinalE=0.2)
qrx_record_cli_case(bpc_cv_final_e_dropped "m_bEnableFinalE = 0\n.*m_fFinalE = -0.495000005\n.*m_fCycles = 2\nm_fSegments = 2\n"
                    BpC check m_iTechnique=0 m_fHighE=0.5 m_fLowE=-0.5 m_fInitPolarity=1 m_fSegments=3 m_fCycles=3 m_bEnableFinalE=1 m_fFinalE=-0.495)
qrx_record_cli_case(bpc_cv_one_segment "m_bEnableFinalE = 0\n"
                    BpC check m_iTechnique=0 m_fHighE=0.5 m_fLowE=-0.5 m_fSegments=1 m_fCycles=1 m_bEnableFinalE=1 m_fFinalE=0.2)
qrx_record_cli_case(bpc_cv_limits_stay "m_fHighE = 0.5\nm_fLowE = -0.5\n.*m_fInitPolarity = 0\n"
                    BpC check m_iTechnique=0 m_fInitE=0.8 m_fHighE=0.5 m_fLowE=-0.5 m_fInitPolarity=1)
qrx_record_cli_case(bpc_cv_collapsed_window "m_fHighE = 0.200000003\nm_fLowE = 0\n.*m_fInitPolarity = 1\n"
                    BpC check m_iTechnique=0 m_fHighE=0.2 m_fLowE=0.2)
qrx_record_cli_case(bpc_lsv_aux_after_ok "given m_bAuxRecord = 0\n.*result 1\n.*m_bAuxRecording = 0\n"
                    BpC edit m_iTechnique=1 m_fScanRate=0.3 m_bAuxRecording=1 --dialog ok m_bAuxRecord=1)
qrx_record_cli_case(bpc_ssf_fast_sweep "given m_bAuxRecording = 0\n"
                    BpC edit m_iTechnique=27 m_bAuxRecording=1 m_fSweepScanRate[3]=0.5 --dialog cancel)
qrx_record_cli_case(bpc_step_twelve "^box Warning: Too many data points. Automatically increase the sample interval.\n.*m_fSampleInterval = 0.00800000038\n"
                    BpC check m_iTechnique=29 m_fCycles=1 m_fSampleInterval=0.001 m_fSweepFinalE[0]=100 m_fSweepFinalE[1]=100
                    m_fSweepFinalE[2]=100 m_fSweepFinalE[3]=100 m_fSweepFinalE[4]=100 m_fSweepFinalE[5]=100 --env dataLength=262144)
qrx_record_cli_case(bpc_step_one "^box Warning: Too many data points. Automatically increase the sample interval.\n.*m_fSampleInterval = 0.00200000009\n"
                    BpC check m_iTechnique=29 m_fCycles=1 m_fSampleInterval=0.001 m_fStepTime[1]=0 m_fStepTime[2]=0
                    m_fStepTime[3]=0 m_fStepTime[4]=0 m_fStepTime[5]=0 --env dataLength=262144)
qrx_record_cli_case(bpc_ecn_gain "m_iSensIndex2 = 3\n.*m_fSensitivity2 = 9.99999975e-005\n"
                    BpC edit m_iTechnique=37 --dialog ok m_iPotentialGain=3)
qrx_record_cli_case(bpc_charge_index "^result 1\n.*m_fSensitivity = 1.00000001e-007\n" BpC edit m_iTechnique=36 m_iSensIndex=13)
qrx_record_cli_case(bpc_sens_ca "m_iSensIndex = 6\n" BpC sens m_iTechnique=4 m_iSensIndex=13 m_fSensitivity=1e-7)
qrx_record_cli_case(bpc_sens_cc_keeps "m_iSensIndex = 13\n" BpC sens m_iTechnique=5 m_iSensIndex=13 m_fSensitivity=1e-7)
